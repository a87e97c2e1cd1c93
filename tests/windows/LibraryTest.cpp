#include "platform/Library.h"
#include "TempFolder.h"
#include "WindowsPlatform.h"
#include "contract/LibraryContract.h"
#include "platform/CallingConvention.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>

namespace yoklama::contract {
// What every platform's loader does; the cases below are Windows' own: the
// bitness of a library and its dependencies.
INSTANTIATE_TYPED_TEST_SUITE_P(LibraryContract, LibraryContract, test::WindowsPlatform);
} // namespace yoklama::contract

namespace yoklama::platform {
namespace {

using Probe = int(YOKLAMA_STDCALL*)(int);

std::filesystem::path probeBesideTheProgram() {
    return Library::executableFolder() / L"probe.dll";
}

// A library built for another processor: the same file with the processor of
// the other bitness in its header, as a 32-bit maker's library meets a 64-bit
// program (and the other way round). The operator is told which bitness each
// has, not the system's "%1 is not a valid application".
TEST(LibraryTest, ALibraryOfTheOtherBitnessIsNamedSo) {
    test::TempFolder dir;
    std::string bytes = test::readBytes(probeBesideTheProgram());
    ASSERT_GT(bytes.size(), 0x40u);
    std::uint32_t peAt = 0;
    std::memcpy(&peAt, bytes.data() + 0x3C, sizeof peAt);
    ASSERT_LT(peAt + 6, bytes.size());
    ASSERT_EQ(bytes.compare(peAt, 4, std::string("PE\0\0", 4)), 0);
    const bool sixtyFour = sizeof(void*) == 8;
    const std::uint16_t other = sixtyFour ? 0x014C : 0x8664;
    std::memcpy(bytes.data() + peAt + 4, &other, sizeof other);
    test::writeBytes(dir / L"FKAttend.dll", bytes);

    Library::Status status{};
    std::string error;
    EXPECT_EQ(Library::loadPath(dir / L"FKAttend.dll", &status, &error), nullptr);
    EXPECT_EQ(status, Library::Status::CannotLoad);
    const std::string library = sixtyFour ? "32 bit (x86) bir kütüphane" : "64 bit (x64) bir kütüphane";
    const std::string program = sixtyFour ? "bu program 64 bit (x64)" : "bu program 32 bit (x86)";
    EXPECT_NE(error.find(library), std::string::npos) << error;
    EXPECT_NE(error.find(program), std::string::npos) << error;
    EXPECT_EQ(error.find('%'), std::string::npos) << error;
}

// A library whose own dependency is missing: the file is there, so the
// system's "module not found" would send the operator looking for it. The
// missing dependency is named, and where it was looked for.
TEST(LibraryTest, AMissingDependencyIsNamed) {
    test::TempFolder dir;
    // The library alone, without the one it needs (that one stays beside the
    // program, where the loader does not look for a library's dependencies).
    std::filesystem::copy_file(Library::executableFolder() / L"needs_probe_dependency.dll",
                               dir / L"FKAttend.dll");
    Library::Status status{};
    std::string error;
    EXPECT_EQ(Library::loadPath(dir / L"FKAttend.dll", &status, &error), nullptr);
    EXPECT_EQ(status, Library::Status::CannotLoad);
    EXPECT_NE(error.find("gerektirdiği probe_dependency.dll bulunamadı"), std::string::npos) << error;

    // With the dependency beside it, it loads.
    std::filesystem::copy_file(Library::executableFolder() / L"probe_dependency.dll",
                               dir / L"probe_dependency.dll");
    const auto lib = Library::loadPath(dir / L"FKAttend.dll", &status, &error);
    ASSERT_NE(lib, nullptr) << error;
    const auto probe = reinterpret_cast<Probe>(lib->resolve("ProbeThroughDependency"));
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe(20), 41 + 1000);
}

} // namespace
} // namespace yoklama::platform
