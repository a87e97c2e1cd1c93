#include "collect/EnrolTemplate.h"

#include "host/IntegerText.h"
#include "platform/Errors.h"

namespace yoklama {

platform::VariantArray buildTemplate(const std::vector<std::string>& memoLines, std::vector<int>* rejected) {
    platform::VariantArray a;
    a.lowerBound = 0;
    a.items.reserve(TemplateElements);
    // Blank lines at the end are nothing; a blank line before a number moves
    // every later value by one, so it is reported like any line that is no number.
    std::size_t used = memoLines.size();
    while (used > 0 && memoLines[used - 1].find_first_not_of(" \t\r") == std::string::npos)
        --used;
    for (int i = 0; i < TemplateElements; ++i) {
        std::int32_t v = 0;
        if (static_cast<std::size_t>(i) < used) {
            const auto parsed = parseInt32(memoLines[static_cast<std::size_t>(i)]);
            v = parsed.value_or(0);
            if (!parsed && rejected != nullptr)
                rejected->push_back(i + 1);
        }
        a.items.emplace_back(v);
    }
    return a;
}

void fillMemo(EnrolPanel& panel, const platform::OleVariant& downloaded, int last) {
    const platform::VariantArray* a = downloaded.get<platform::VariantArray>();
    if (a == nullptr)
        throw ConversionError("indirilen şablon bir dizi değil");
    panel.clearMemo();
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(last) + 1);
    for (int i = 0; i <= last; ++i) {
        if (i < a->lowerBound || i > a->upperBound()) {
            // What came before the end stays in the memo, as it would line by line.
            panel.appendMemoLines(lines);
            throw ConversionError("dizi dizini sınır dışında: " + std::to_string(i) +
                                  " (şablonun son dizini " + std::to_string(a->upperBound()) + ")");
        }
        try {
            lines.push_back(
                std::to_string(platform::toInt32(a->items[static_cast<std::size_t>(i - a->lowerBound)])));
        } catch (...) {
            panel.appendMemoLines(lines);
            throw;
        }
    }
    panel.appendMemoLines(lines);
}

std::string rejectedLinesText(const std::vector<int>& rejected) {
    std::string out = std::to_string(rejected.size()) + " satır sayı değil, 0 gönderildi: ";
    for (std::size_t i = 0; i < rejected.size() && i < 20; ++i)
        out += (i == 0 ? "" : ", ") + std::to_string(rejected[i]);
    if (rejected.size() > 20)
        out += ", …";
    return out;
}

} // namespace yoklama
