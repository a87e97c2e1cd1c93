#pragma once

#include "platform/OleVariant.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace yoklama {
namespace platform {
class RegionalSettings;
}

// The system's conversion of a variant to text, in UTF-8: empty gives "", a
// text stays as it is, an integer or a number is written in general number
// format ("." before the fraction, whatever the locale, so that a number never
// adds a field to a comma-separated line), a date in the computer's short date
// and long time formats joined by a space (a comma of either format becomes "/"
// in the date and ":" in the time, for the same reason), a boolean "True" or
// "False". A
// reference gives the text of what it refers to. An array or an object has no
// text: DispatchError.
std::string variantText(const platform::OleVariant& v, const platform::RegionalSettings& regional);

// The decimal conversion of a text to a 32-bit integer: blanks (spaces or TABs)
// in front, an optional sign, decimal digits and nothing after them. Raises
// ConversionError naming the text when it is not one (an empty text is not) or
// when it does not fit in 32 bits.
std::int32_t textToInt32(std::string_view utf8);

// A text variant of a UTF-8 text.
platform::OleVariant textVariant(std::string_view utf8);

} // namespace yoklama
