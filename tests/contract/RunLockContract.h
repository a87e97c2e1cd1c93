#pragma once

// The behaviour every platform's RunLock has; see ContractPlatform.h.

#include "ContractPlatform.h"
#include "platform/RunLock.h"

#include <gtest/gtest.h>

namespace yoklama::contract {

template <ContractPlatform P> class RunLockContract : public ::testing::Test {
protected:
    typename P::TempFolder dir;
};

TYPED_TEST_SUITE_P(RunLockContract);

using platform::RunLock;

// One run at a time per settings file; the next gets it once the first is
// done. The settings file stays readable and writable for the run holding
// the lock.
TYPED_TEST_P(RunLockContract, ASecondRunIsToldTheLockIsHeld) {
    const auto settings = this->dir.path() / u8"ayarlar.ini";
    writeBytes(settings, "[READERS]\r\ncount=0\r\n");
    auto first = std::make_unique<RunLock>();
    ASSERT_EQ(first->tryLock(settings), RunLock::Result::Locked) << first->error();
    auto expected = settings;
    expected += ".lock";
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

TYPED_TEST_P(RunLockContract, AFolderThatIsNotThereFailsWithTheSystemsReason) {
    RunLock lock;
    EXPECT_EQ(lock.tryLock(this->dir.path() / u8"yok" / u8"ayarlar.ini"), RunLock::Result::Failed);
    EXPECT_FALSE(lock.error().empty());
}

REGISTER_TYPED_TEST_SUITE_P(RunLockContract, ASecondRunIsToldTheLockIsHeld,
                            AFolderThatIsNotThereFailsWithTheSystemsReason);

} // namespace yoklama::contract
