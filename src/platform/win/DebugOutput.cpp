#include "platform/DebugOutput.h"

#include "platform/win/WinText.h"

namespace yoklama::platform {
namespace {

// A trace viewer may listen without being a debugger, so the lines always go.
class SystemDebugOutput final : public DebugOutput {
public:
    void write(std::string_view line) override {
        std::wstring text = win::wide(line);
        text += L'\n';
        OutputDebugStringW(text.c_str());
    }
};

} // namespace

std::unique_ptr<DebugOutput> makeDebugOutput() {
    return std::make_unique<SystemDebugOutput>();
}

} // namespace yoklama::platform
