#include "platform/OleVariant.h"

#include "platform/Errors.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace yoklama::platform {

namespace {

// The length of the white space that the UTF-8 text starts with at pos (0 when
// none): the ASCII controls tab to carriage return, the space, NEL and the
// Unicode space, line and paragraph separators, as automation trims text.
std::size_t spaceAt(std::string_view s, std::size_t pos) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[pos + i]); };
    const std::size_t left = s.size() - pos;
    if (left >= 1 && (byte(0) == ' ' || (byte(0) >= '\t' && byte(0) <= '\r')))
        return 1;
    if (left >= 2 && byte(0) == 0xC2 && (byte(1) == 0x85 || byte(1) == 0xA0)) // NEL, no-break space
        return 2;
    if (left < 3)
        return 0;
    const unsigned cp = ((byte(0) & 0x0Fu) << 12) | ((byte(1) & 0x3Fu) << 6) | (byte(2) & 0x3Fu);
    if ((byte(0) & 0xF0u) != 0xE0u || (byte(1) & 0xC0u) != 0x80u || (byte(2) & 0xC0u) != 0x80u)
        return 0;
    const bool space = cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 ||
                       cp == 0x202F || cp == 0x205F || cp == 0x3000;
    return space ? 3 : 0;
}

// The white space that the UTF-8 text ends with, as spaceAt.
std::size_t spaceBefore(std::string_view s, std::size_t end) {
    for (std::size_t n = 1; n <= 3 && n <= end; ++n) {
        if (spaceAt(s.substr(0, end), end - n) == n)
            return n;
    }
    return 0;
}

std::string_view trimmed(std::string_view s) {
    std::size_t b = 0;
    while (b < s.size()) {
        const std::size_t n = spaceAt(s, b);
        if (n == 0)
            break;
        b += n;
    }
    std::size_t e = s.size();
    while (e > b) {
        const std::size_t n = spaceBefore(s, e);
        if (n == 0)
            break;
        e -= n;
    }
    return s.substr(b, e - b);
}

// A decimal 32-bit integer with an optional sign, nothing else.
bool parseDecimal(std::string_view s, std::int32_t* out) {
    // from_chars takes a minus sign only.
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (s.empty() || s.front() == '-')
            return false;
    }
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *out, 10);
    return ec == std::errc() && end == s.data() + s.size();
}

} // namespace

std::int32_t toInt32(const OleVariant& v) {
    if (auto i = v.get<std::int32_t>())
        return *i;
    if (auto b = v.get<VariantBool>())
        return b->value;
    if (auto r = v.get<std::int32_t*>())
        return **r;
    if (auto r = v.get<OleVariant*>())
        return toInt32(**r);
    const double* number = v.get<double>();
    if (auto d = v.get<OleDate>())
        number = &d->days;
    if (number != nullptr) {
        const double x = std::nearbyint(*number);
        if (x >= std::numeric_limits<std::int32_t>::min() && x <= std::numeric_limits<std::int32_t>::max())
            return static_cast<std::int32_t>(x);
    }
    const std::string* s = v.get<std::string>();
    if (auto r = v.get<std::string*>())
        s = *r;
    if (s != nullptr) {
        std::int32_t x = 0;
        if (parseDecimal(trimmed(*s), &x))
            return x;
        throw ConversionError("'" + *s + "' geçerli bir tamsayı değil");
    }
    throw DispatchError("Değişken tamsayıya dönüştürülemiyor");
}

bool toBool(const OleVariant& v) {
    return toInt32(v) != 0;
}

} // namespace yoklama::platform
