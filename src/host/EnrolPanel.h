#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace yoklama {

// What the enrolment sequences need of the window's enrolment panel: the
// person and finger fields, and the memo that shows a template one element a
// line.
class EnrolPanel {
public:
    virtual ~EnrolPanel() = default;
    virtual std::string personText() const = 0;             // edPersonel
    virtual std::string fingerText() const = 0;             // edParmakNo
    virtual std::vector<std::string> memoLines() const = 0; // mParmakIzi
    virtual void clearMemo() = 0;
    virtual void appendMemoLines(const std::vector<std::string>& lines) = 0;
};

} // namespace yoklama
