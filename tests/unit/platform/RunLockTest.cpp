#include "platform/RunLock.h"
#include "PosixPlatform.h"
#include "contract/RunLockContract.h"

#include <gtest/gtest.h>

namespace yoklama::contract {
INSTANTIATE_TYPED_TEST_SUITE_P(RunLockContract, RunLockContract, test::PosixPlatform);
} // namespace yoklama::contract
