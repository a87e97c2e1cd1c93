/*
 * Tells from a number format's identifier and its code whether its numbers stand for dates or
 * times. isDateFormat settles the fixed identifiers first and needs no code for them; for others
 * it walks the code once from the left and stops at the first date letter or at the end of the
 * first section. Nothing is kept between calls.
 */
#include "DateFormat.h"

namespace standins::sheet {
namespace {

bool builtinDate(std::size_t id) {
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
           (id >= 50 && id <= 58);
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool datePart(char c) {
    c = lower(c);
    return c == 'y' || c == 'm' || c == 'd' || c == 'h' || c == 's';
}

// "[h]", "[mm]", "[ss]": elapsed time.
bool elapsed(std::string_view inside) {
    if (inside.empty())
        return false;
    const char first = lower(inside.front());
    if (first != 'h' && first != 'm' && first != 's')
        return false;
    for (const char c : inside) {
        if (lower(c) != first)
            return false;
    }
    return true;
}

} // namespace

bool isDateFormat(std::size_t id, std::string_view code) {
    if (builtinDate(id))
        return true;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        switch (c) {
        case ';': // the sections after the first are for other signs
            return false;
        case '"': {
            const std::size_t close = code.find('"', i + 1);
            if (close == std::string_view::npos)
                return false;
            // The loop's own ++i then steps past the closing quote: in 0"day" the index jumps from
            // 1 to 5, and the d and y are not tested.
            i = close;
            break;
        }
        case '\\':
        case '_':
        case '*':
            ++i; // the next character is literal
            break;
        case '[': {
            const std::size_t close = code.find(']', i + 1);
            if (close == std::string_view::npos)
                return false;
            // A bracket that is no elapsed time is stepped over whole, so the d in [Red]0 does not
            // make a date.
            if (elapsed(code.substr(i + 1, close - i - 1)))
                return true;
            i = close;
            break;
        }
        default:
            if (datePart(c))
                return true;
        }
    }
    return false;
}

} // namespace standins::sheet
