#include "platform/SharedFile.h"
#include "PosixPlatform.h"
#include "contract/SharedFileContract.h"

#include <gtest/gtest.h>

namespace yoklama::contract {
// What every platform's data file does; the collection's tests hold the rest.
INSTANTIATE_TYPED_TEST_SUITE_P(SharedFileContract, SharedFileContract, test::PosixPlatform);
} // namespace yoklama::contract
