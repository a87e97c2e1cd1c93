#pragma once

#include <cstddef>
#include <string_view>

namespace standins::sheet {

// Whether a number format shows its number as a date or a time: one of the
// spreadsheet's built-in date and time formats (14 to 22, 27 to 36, 45 to 47,
// 50 to 58), or a format code whose first section has a year, month, day,
// hour or second part outside quoted text, escapes and brackets (an elapsed
// "[h]" counts).
bool isDateFormat(std::size_t id, std::string_view code);

} // namespace standins::sheet
