#pragma once

#include <QString>
#include <cstddef>

namespace yoklama {

// How a terminal ended, as the sequence that ran it judged it. The window shows
// only the texts; yoklama-cli counts and exits by this alone.
enum class Outcome {
    NotRun,      // no sequence reported on the terminal
    Ok,          // done, nothing worth telling
    Warning,     // done, with a reason the operator should read
    Failed,      // not done; the reason says why
    NothingToDo, // reached, and it had nothing to collect
};

// What a sequence hands its host once per terminal, when it is done with it.
struct TerminalResult {
    Outcome outcome = Outcome::NotRun;
    // The status cell's final text; a null text leaves the cell as it is (the
    // enrolment commands tell only their reason).
    QString statusText;
    // Why the terminal ended as it did, beside its status cell: empty after a
    // clean success, else the failed step with the system's or the control's
    // text.
    QString reason;
    // Records the terminal handed out that no line shows (stamped too early to
    // be real), counted for the operator.
    std::size_t skipped = 0;
};

// A success: a warning when there is a reason to read.
inline Outcome okOrWarning(const QString& reason) {
    return reason.isEmpty() ? Outcome::Ok : Outcome::Warning;
}

} // namespace yoklama
