#include "platform/RunLock.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

namespace yoklama::platform {
namespace {

using test::readBytes;
using test::TempFolder;
using test::writeBytes;

// One run at a time per settings file; the next gets it once the first is
// done. The settings file stays readable and writable for the run holding
// the lock.
TEST(RunLockTest, ASecondRunIsToldTheLockIsHeld) {
    TempFolder dir;
    const auto settings = dir / L"ayarlar.ini";
    writeBytes(settings, "[READERS]\r\ncount=0\r\n");
    auto first = std::make_unique<RunLock>();
    ASSERT_EQ(first->tryLock(settings), RunLock::Result::Locked) << first->error();
    auto expected = settings;
    expected += L".lock";
    EXPECT_EQ(first->path(), expected);
    EXPECT_TRUE(std::filesystem::exists(expected));

    RunLock second;
    EXPECT_EQ(second.tryLock(settings), RunLock::Result::HeldByAnother);
    EXPECT_EQ(readBytes(settings), "[READERS]\r\ncount=0\r\n");
    writeBytes(settings, "[READERS]\r\ncount=1\r\n");
    EXPECT_EQ(readBytes(settings), "[READERS]\r\ncount=1\r\n");

    first.reset();
    RunLock third;
    EXPECT_EQ(third.tryLock(settings), RunLock::Result::Locked) << third.error();
}

TEST(RunLockTest, AFolderThatIsNotThereFailsWithTheSystemsReason) {
    TempFolder dir;
    RunLock lock;
    EXPECT_EQ(lock.tryLock(dir / L"yok" / L"ayarlar.ini"), RunLock::Result::Failed);
    EXPECT_FALSE(lock.error().empty());
}

} // namespace
} // namespace yoklama::platform
