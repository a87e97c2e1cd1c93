#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace yoklama {

// Reads an integer the way the operator's fields and the template memo are
// read: optional leading blanks, an optional sign, then decimal digits or
// hexadecimal digits after "$", "x", "X", "0x" or "0X", nothing after the
// number, and a value that fits in 32 bits (a hexadecimal one as its 32-bit
// pattern, so "$FFFFFFFF" is -1).
std::optional<std::int32_t> parseInt32(std::string_view text);

// The strict reading: raises ConversionError "'<text>' geçerli bir tamsayı
// değil" for anything else.
std::int32_t strToInt(std::string_view text);

// The lenient reading: 0 for anything else.
std::int32_t strToIntDef0(std::string_view text);

} // namespace yoklama
