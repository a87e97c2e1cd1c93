#pragma once

#include <string>
#include <vector>

// The terminals of the termsim that a ctest fixture starts natively
// on Linux before the stand-ins' tests (a Windows program cannot start a
// Linux one). Its configuration is standins-terminals.json; its ready line,
// which gives each terminal's port in the file's order, comes in the
// environment variable YOKLAMA_TERMSIM_READY.
namespace yoklama::test {

// The terminals' places in standins-terminals.json.
enum TermsimIndex : std::size_t {
    SbxpcTerminal = 0,
    Sb100dspcTerminal = 1,
    FpClockTerminal = 2,
    Fk524pxnTerminal = 3,
    DroppingTerminal = 4,
    RefusingTerminal = 5,
    SilentTerminal = 6,
    FKAttendTerminal = 7,
    FKAttendTestBuildTerminal = 8,
    // One per control for the wrappers' every operation (clearing included).
    SbxpcOperationsTerminal = 9,
    Sb100dspcOperationsTerminal = 10,
    FpClockOperationsTerminal = 11,
    Fk524pxnOperationsTerminal = 12,
};

struct TermsimTerminal {
    std::string family;
    int device = 0;
    int port = 0;
};

// The terminals in the file's order; empty, with a test failure, when the
// ready line is missing or lists fewer than the file holds.
const std::vector<TermsimTerminal>& termsimTerminals();

// The port of a terminal, 0 (with a test failure) when there is none.
int termsimPort(std::size_t index);

// A terminal's state as termsim gives it (JSON), asked over the protocol with
// the stand-ins' own client; empty, with a test failure, when it cannot be.
std::string termsimState(std::size_t index);

// One number or flag at the top of a state ("readMark", "enabled": true is 1,
// false 0); -1, with a test failure, when the state has no such field.
long long stateValue(const std::string& state, const char* field);

} // namespace yoklama::test
