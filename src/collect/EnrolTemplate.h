#pragma once

#include "host/EnrolPanel.h"
#include "platform/OleVariant.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace yoklama {

// Every template upload passes this fixed number as its seventh argument.
inline constexpr std::int32_t EnrolUploadConstant = 2580;

// A template upload always carries this many elements.
inline constexpr int TemplateElements = 354;

// The template of the memo: 354 32-bit integers, element i from memo line i read
// leniently (0 for a line that is no integer and for a missing line; lines after
// the 354th are ignored). The 1-based numbers of lines that were no
// integer go to rejected (blank lines among the numbers too; blank lines at
// the end are not counted).
platform::VariantArray buildTemplate(const std::vector<std::string>& memoLines, std::vector<int>* rejected);

// Puts the elements with index values 0 to last of a downloaded template into
// the memo, one "%d" line each, after clearing it. Raises ConversionError when
// the value is no array, or when the array ends before last (the lines of the
// elements before that stay in the memo).
void fillMemo(EnrolPanel& panel, const platform::OleVariant& downloaded, int last);

// "<n> satır sayı değil, 0 gönderildi: 6, 12" for lines a template took as 0.
std::string rejectedLinesText(const std::vector<int>& rejected);

} // namespace yoklama
