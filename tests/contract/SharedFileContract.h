#pragma once

// The behaviour every platform's SharedAppendFile has; see ContractPlatform.h.

#include "ContractPlatform.h"
#include "platform/Errors.h"
#include "platform/SharedFile.h"

#include <gtest/gtest.h>

namespace yoklama::contract {

template <ContractPlatform P> class SharedFileContract : public ::testing::Test {
protected:
    typename P::TempFolder dir;
    std::filesystem::path at(const char8_t* name) const { return dir.path() / name; }
};

TYPED_TEST_SUITE_P(SharedFileContract);

using platform::SharedAppendFile;

// Others may read the file while it is open; nobody else may write it, a
// second open of our own included, until it is closed.
TYPED_TEST_P(SharedFileContract, ASecondWriterIsRefusedAndReadersAreNot) {
    const auto path = this->at(u8"veri.txt");
    SharedAppendFile first;
    first.open(path);
    EXPECT_TRUE(first.createdByOpen());
    first.append("1;2\r\n", 5);

    SharedAppendFile second;
    try {
        second.open(path);
        FAIL() << "the second writer was let in";
    } catch (const IoError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find(TypeParam::nameOf(path) + " açılamadı (" +
                            std::string(TypeParam::InUseByAnother) + "): "),
                  std::string::npos)
            << what;
    }
    EXPECT_FALSE(second.isOpen());
    EXPECT_EQ(readBytes(path), "1;2\r\n") << "a reader sees what was appended";

    first.close();
    second.open(path);
    EXPECT_FALSE(second.createdByOpen());
    EXPECT_EQ(second.size(), 5);
}

// What open does with the last line it finds, once "x\r\n" is appended.
TYPED_TEST_P(SharedFileContract, OpenEndsAnUnfinishedLastLineOnlyWhenAsked) {
    using LL = SharedAppendFile::LastLine;
    struct Case {
        const char* name;
        std::string before;
        LL lastLine;
        std::string after;
    };
    for (const Case& c :
         {Case{"empty", "", LL::End, "x\r\n"}, Case{"whole", "a\r\n", LL::End, "a\r\nx\r\n"},
          Case{"unfinished", "a", LL::End, "a\r\nx\r\n"}, Case{"halfLineEnd", "a\r", LL::End, "a\r\nx\r\n"},
          Case{"unfinishedKept", "a", LL::Keep, "ax\r\n"}}) {
        SCOPED_TRACE(c.name);
        const auto path = this->at(u8"yedek.txt");
        writeBytes(path, c.before);
        SharedAppendFile f;
        f.open(path, c.lastLine);
        EXPECT_TRUE(f.readable());
        EXPECT_EQ(f.readTail(100), readBytes(path));
        f.append("x\r\n", 3);
        EXPECT_EQ(f.size(), static_cast<std::int64_t>(c.after.size()));
        f.close();
        EXPECT_EQ(readBytes(path), c.after);
    }
}

// A line the other file refused is taken back; the file keeps its earlier
// lines whole, and nothing beyond its start can be withdrawn.
TYPED_TEST_P(SharedFileContract, WithdrawsAndCutsBackToWholeLines) {
    const auto path = this->at(u8"veri.txt");
    SharedAppendFile f;
    f.open(path);
    f.append("1;a\r\n", 5);
    f.append("2;b\r\n", 5);
    EXPECT_EQ(f.readTail(3), "b\r\n");
    EXPECT_EQ(f.readTail(100), "1;a\r\n2;b\r\n");
    EXPECT_TRUE(f.withdraw(5));
    EXPECT_EQ(f.size(), 5);
    EXPECT_EQ(readBytes(path), "1;a\r\n");
    EXPECT_FALSE(f.withdraw(6));
    EXPECT_EQ(readBytes(path), "1;a\r\n");
    f.append("3;c", 3);
    f.cutTo(5);
    EXPECT_THROW(f.cutTo(6), IoError) << "never beyond the end";
    f.append("4;d\r\n", 5);
    f.sync();
    f.close();
    EXPECT_EQ(readBytes(path), "1;a\r\n4;d\r\n");
}

// Only a file on a disk takes lines: a folder or a device is refused by name,
// before anything is written.
TYPED_TEST_P(SharedFileContract, RefusesWhatIsNoRegularFile) {
    std::filesystem::create_directory(this->at(u8"klasör"));
    struct Case {
        std::filesystem::path path;
        std::string reason;     // refusal()
        std::string openReason; // open()
    };
    std::vector<Case> refused{
        {this->at(u8"klasör"), "normal bir dosya değil (klasör)", TypeParam::folderOpenReason()}};
    for (const auto& [path, reason] : TypeParam::devices(this->dir.path()))
        refused.push_back({path, reason, reason});
    for (const Case& c : refused) {
        EXPECT_EQ(SharedAppendFile::refusal(c.path), c.reason) << TypeParam::nameOf(c.path);
        SharedAppendFile f;
        try {
            f.open(c.path);
            FAIL() << "opened " << TypeParam::nameOf(c.path);
        } catch (const IoError& e) {
            EXPECT_EQ(std::string(e.what()), TypeParam::nameOf(c.path) + " açılamadı: " + c.openReason);
        }
        EXPECT_FALSE(f.isOpen());
    }
    EXPECT_EQ(SharedAppendFile::refusal(this->at(u8"yok.txt")), "");
    writeBytes(this->at(u8"var.txt"), "");
    EXPECT_EQ(SharedAppendFile::refusal(this->at(u8"var.txt")), "");
}

TYPED_TEST_P(SharedFileContract, AFileThatCannotBeCreatedIsReportedByName) {
    const auto path = this->at(u8"olmayan klasör") / u8"veri.txt";
    SharedAppendFile f;
    try {
        f.open(path);
        FAIL() << "opened";
    } catch (const IoError& e) {
        const std::string what = e.what();
        const std::string name = TypeParam::nameOf(path);
        EXPECT_EQ(what.rfind(name + " açılamadı: ", 0), 0u) << what;
        EXPECT_GT(what.size(), name.size() + 13) << "the system's reason follows";
    }
}

REGISTER_TYPED_TEST_SUITE_P(SharedFileContract, ASecondWriterIsRefusedAndReadersAreNot,
                            OpenEndsAnUnfinishedLastLineOnlyWhenAsked, WithdrawsAndCutsBackToWholeLines,
                            RefusesWhatIsNoRegularFile, AFileThatCannotBeCreatedIsReportedByName);

} // namespace yoklama::contract
