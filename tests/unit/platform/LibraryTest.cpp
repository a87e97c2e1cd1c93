#include "platform/Library.h"
#include "PosixPlatform.h"
#include "contract/LibraryContract.h"

namespace yoklama::contract {
// Loading by full path and by bare name from the executable's folder, against
// the probe library built beside platform_test.
INSTANTIATE_TYPED_TEST_SUITE_P(LibraryContract, LibraryContract, test::PosixPlatform);
} // namespace yoklama::contract
