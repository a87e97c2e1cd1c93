#include "platform/Library.h"
#include "TempFolder.h"
#include "platform/CallingConvention.h"

#include <gtest/gtest.h>

namespace yoklama::platform {
namespace {

using Probe = int(YOKLAMA_STDCALL*)(int);

std::filesystem::path probeBesideTheProgram() {
    return Library::executableFolder() / L"probe.dll";
}

TEST(LibraryTest, LoadsByFullPathAndResolvesExportsByName) {
    test::TempFolder dir;
    // A Turkish folder name reaches the loader whole.
    const auto copy = dir / L"sürücü.dll";
    std::filesystem::copy_file(probeBesideTheProgram(), copy);
    Library::Status status{};
    std::string error;
    const auto lib = Library::loadPath(copy, &status, &error);
    ASSERT_NE(lib, nullptr) << error;
    EXPECT_EQ(status, Library::Status::Loaded);
    EXPECT_EQ(lib->path(), copy);
    const auto probe = reinterpret_cast<Probe>(lib->resolve("ProbeAnswer"));
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe(20), 41);
    EXPECT_EQ(lib->resolve("NoSuchExport"), nullptr);
}

// Missing and present-but-refused stay apart: the operator is told which.
TEST(LibraryTest, NotFoundAndCannotLoadAreTold) {
    test::TempFolder dir;
    Library::Status status{};
    std::string error;
    EXPECT_EQ(Library::loadPath(dir / L"FKAttend.dll", &status, &error), nullptr);
    EXPECT_EQ(status, Library::Status::NotFound);
    EXPECT_NE(error.find("bulunamadı"), std::string::npos) << error;
    EXPECT_EQ(Library::loadPath(dir.path(), &status, &error), nullptr) << "a folder is no library";
    EXPECT_EQ(status, Library::Status::NotFound);

    test::writeBytes(dir / L"FKAttend.dll", "not a library");
    error.clear();
    EXPECT_EQ(Library::loadPath(dir / L"FKAttend.dll", &status, &error), nullptr);
    EXPECT_EQ(status, Library::Status::CannotLoad);
    EXPECT_NE(error.find("yüklenemedi: "), std::string::npos) << error;
}

// A library of the same name in the current directory is never loaded: only
// the executable's folder counts, so a file planted where the program is
// started cannot run its code.
TEST(LibraryTest, LoadsBareNamesFromTheExecutablesFolderOnly) {
    test::TempFolder dir;
    std::filesystem::copy_file(probeBesideTheProgram(), dir / L"planted.dll");
    test::writeBytes(dir / L"probe.dll", "not the library beside the program");
    const auto before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());

    Library::Status status{};
    std::string error;
    EXPECT_EQ(Library::load("planted.dll", &status, &error), nullptr);
    EXPECT_EQ(status, Library::Status::NotFound) << error;
    const auto lib = Library::load("probe.dll", &status, &error);
    EXPECT_EQ(status, Library::Status::Loaded) << error;
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(lib->path().parent_path(), Library::executableFolder());
    EXPECT_NE(lib->resolve("ProbeAnswer"), nullptr);
    for (const char* outside : {"../probe.dll", ".\\planted.dll", "C:planted.dll", ""}) {
        EXPECT_EQ(Library::load(outside, &status, &error), nullptr) << outside;
        EXPECT_EQ(status, Library::Status::NotFound) << outside;
    }
    std::filesystem::current_path(before);
}

} // namespace
} // namespace yoklama::platform
