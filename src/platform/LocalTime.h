#pragma once

#include <ctime>

namespace yoklama::platform {

// The computer's local calendar time now (tm_year from 1900, tm_mon from 0).
std::tm localTimeNow();

} // namespace yoklama::platform
