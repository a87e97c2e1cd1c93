#include "platform/RunLock.h"
#include "WindowsPlatform.h"
#include "contract/RunLockContract.h"

#include <gtest/gtest.h>

namespace yoklama::contract {
INSTANTIATE_TYPED_TEST_SUITE_P(RunLockContract, RunLockContract, test::WindowsPlatform);
} // namespace yoklama::contract
