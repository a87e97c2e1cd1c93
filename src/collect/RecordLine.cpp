#include "collect/RecordLine.h"

namespace yoklama {
namespace {

std::size_t formatNine(char* out, const RecordValues& v, int personDigits, int thirdDigits) {
    char* p = out;
    p = appendPadded(p, v[0], 3);
    *p++ = ',';
    p = appendPadded(p, v[1], personDigits);
    *p++ = ',';
    p = appendPadded(p, v[2], thirdDigits);
    *p++ = ',';
    p = appendPadded(p, v[3], 4);
    *p++ = '/';
    p = appendPadded(p, v[4], 2);
    *p++ = '/';
    p = appendPadded(p, v[5], 2);
    *p++ = ',';
    p = appendPadded(p, v[6], 2);
    *p++ = ':';
    p = appendPadded(p, v[7], 2);
    *p++ = ':';
    p = appendPadded(p, v[8], 2);
    return static_cast<std::size_t>(p - out);
}

} // namespace

std::size_t formatRecordLine6(char* out, const RecordValues& v) {
    return formatNine(out, v, 6, 2);
}

std::size_t formatRecordLine10(char* out, const RecordValues& v) {
    return formatNine(out, v, 10, 1);
}

} // namespace yoklama
