#include "platform/DebugOutput.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace yoklama::platform {
namespace {

class StandardErrorOutput final : public DebugOutput {
public:
    void write(std::string_view line) override {
        std::string text(line);
        text += '\n';
        std::fwrite(text.data(), 1, text.size(), stderr);
    }
};

class NoListener final : public DebugOutput {
public:
    void write(std::string_view) override {}
    bool listening() const override { return false; }
};

} // namespace

std::unique_ptr<DebugOutput> makeDebugOutput() {
    const char* trace = std::getenv("YOKLAMA_TRACE");
    if (trace != nullptr && std::strcmp(trace, "1") == 0)
        return std::make_unique<StandardErrorOutput>();
    return std::make_unique<NoListener>();
}

} // namespace yoklama::platform
