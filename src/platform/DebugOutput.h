#pragma once

#include <memory>
#include <string_view>

namespace yoklama::platform {

// The platform's debugger output: a line for whoever listens (a debugger, a
// trace viewer); nobody has to.
class DebugOutput {
public:
    virtual ~DebugOutput() = default;
    virtual void write(std::string_view line) = 0;
    // False when the lines would go nowhere: callers may skip making them.
    virtual bool listening() const { return true; }
};

// The debugger output of this computer. Off Windows no debugger listens by
// default: the lines go to standard error when YOKLAMA_TRACE=1 is set, and
// nowhere otherwise.
std::unique_ptr<DebugOutput> makeDebugOutput();

} // namespace yoklama::platform
