#pragma once

// The behaviour every platform's Library has; see ContractPlatform.h. The
// platform's tests build a probe library, probe.dll, beside the test program:
// one export, ProbeAnswer(x) = 2x + 1, in the standard calling convention.

#include "ContractPlatform.h"
#include "platform/CallingConvention.h"
#include "platform/Library.h"

#include <gtest/gtest.h>

namespace yoklama::contract {

template <ContractPlatform P> class LibraryContract : public ::testing::Test {
protected:
    using Probe = int(YOKLAMA_STDCALL*)(int);
    static std::filesystem::path probeBesideTheProgram() {
        return platform::Library::executableFolder() / u8"probe.dll";
    }

    typename P::Program program;
    typename P::TempFolder dir;
};

TYPED_TEST_SUITE_P(LibraryContract);

using platform::Library;

TYPED_TEST_P(LibraryContract, LoadsByFullPathAndResolvesExportsByName) {
    // A Turkish folder name reaches the loader whole.
    const auto copy = this->dir.path() / u8"sürücü.dll";
    std::filesystem::copy_file(this->probeBesideTheProgram(), copy);
    Library::Status status{};
    std::string error;
    const auto lib = Library::loadPath(copy, &status, &error);
    ASSERT_NE(lib, nullptr) << error;
    EXPECT_EQ(status, Library::Status::Loaded);
    EXPECT_EQ(lib->path(), copy);
    const auto probe = reinterpret_cast<typename TestFixture::Probe>(lib->resolve("ProbeAnswer"));
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe(20), 41);
    EXPECT_EQ(lib->resolve("NoSuchExport"), nullptr);
}

// Missing and present-but-refused stay apart: the operator is told which.
TYPED_TEST_P(LibraryContract, NotFoundAndCannotLoadAreTold) {
    const auto file = this->dir.path() / u8"FKAttend.dll";
    Library::Status status{};
    std::string error;
    EXPECT_EQ(Library::loadPath(file, &status, &error), nullptr);
    EXPECT_EQ(status, Library::Status::NotFound);
    EXPECT_NE(error.find("bulunamadı"), std::string::npos) << error;
    EXPECT_EQ(Library::loadPath(this->dir.path(), &status, &error), nullptr) << "a folder is no library";
    EXPECT_EQ(status, Library::Status::NotFound);

    writeBytes(file, "not a library");
    error.clear();
    EXPECT_EQ(Library::loadPath(file, &status, &error), nullptr);
    EXPECT_EQ(status, Library::Status::CannotLoad);
    for (const std::string& words : TypeParam::notALibraryWords(file))
        EXPECT_NE(error.find(words), std::string::npos) << words << " in " << error;
    EXPECT_EQ(error.find('%'), std::string::npos) << "no unfilled place of the system's text: " << error;
}

// A library of the same name in the current directory is never loaded: only
// the executable's folder counts, so a file planted where the program is
// started cannot run its code.
TYPED_TEST_P(LibraryContract, LoadsBareNamesFromTheExecutablesFolderOnly) {
    std::filesystem::copy_file(this->probeBesideTheProgram(), this->dir.path() / u8"planted.dll");
    writeBytes(this->dir.path() / u8"probe.dll", "not the library beside the program");
    // The current directory is put back also when a check below ends the test.
    struct InFolder {
        explicit InFolder(const std::filesystem::path& folder) : before(std::filesystem::current_path()) {
            std::filesystem::current_path(folder);
        }
        ~InFolder() { std::filesystem::current_path(before); }
        std::filesystem::path before;
    } inFolder(this->dir.path());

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
}

REGISTER_TYPED_TEST_SUITE_P(LibraryContract, LoadsByFullPathAndResolvesExportsByName,
                            NotFoundAndCannotLoadAreTold, LoadsBareNamesFromTheExecutablesFolderOnly);

} // namespace yoklama::contract
