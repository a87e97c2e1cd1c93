// libFuzzer target for the text side of the conversion: any bytes as a text
// file's content, split into lines and TAB-separated fields and made into data
// file lines, and any bytes as the text of a terminal or person cell. A line
// end or TAB where the splitting says there is none, an output line that would
// become two, or an integer that does not read back is a finding, as is a
// crash or a hang.
#include "convert/ConversionLines.h"
#include "convert/VariantText.h"
#include "platform/Errors.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void check(bool ok) {
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    std::size_t bytes = 0;
    for (const std::string_view line : yoklama::splitLines(text)) {
        check(line.find_first_of("\r\n") == std::string_view::npos);
        bytes += line.size();
        const yoklama::TabFields f = yoklama::splitTabLine(line);
        for (const std::string_view field : {f.terminal, f.person, f.dateTime})
            check(field.find('\t') == std::string_view::npos);
        const std::string out = yoklama::formatRecordLineTab(f.terminal, f.person, f.dateTime);
        check(out.find_first_of("\r\n") == std::string::npos);
        check(out.size() >= f.terminal.size() + f.person.size() + f.dateTime.size() + 5);
    }
    check(bytes <= size);

    try {
        const std::int32_t v = yoklama::textToInt32(text);
        check(yoklama::textToInt32(std::to_string(v)) == v);
    } catch (const yoklama::ConversionError&) {
        // Not a whole number: the conversion names it and stops.
    }
    return 0;
}
