#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace yoklama {

// How every reason names a step that failed: "<step> başarısız", and the
// component's own text after a colon when it gives one.
inline std::string stepFailureText(std::string_view step, std::string_view own) {
    std::string text = std::string(step) + " başarısız";
    if (!own.empty())
        text.append(": ").append(own);
    return text;
}

// Adds a note to a reason's notes, "; " between them; an empty note adds
// nothing.
inline void addNote(std::string& notes, std::string_view note) {
    if (note.empty())
        return;
    if (!notes.empty())
        notes += "; ";
    notes += note;
}

// Keeps the step of a chain that failed, with the component's own text at that
// moment, and passes each step's result on, so that chains read as they run.
// A sequence keeps the first failure (the cause; what follows fails for it),
// the collection frame the last (its last step tells where the terminal was
// left).
class StepRecorder {
public:
    enum class Keeps { First, Last };
    // ownText: the component's text of its last failed call, asked at the
    // moment a step fails.
    explicit StepRecorder(std::function<std::string()> ownText, Keeps keeps = Keeps::First)
        : m_ownText(std::move(ownText)), m_keeps(keeps) {}

    bool operator()(const char* step, bool ok) {
        if (!ok && (m_keeps == Keeps::Last || m_failure.empty()))
            m_failure = stepFailureText(step, m_ownText ? m_ownText() : std::string());
        return ok;
    }
    // The failed step's text, empty while every step succeeded.
    const std::string& failure() const { return m_failure; }

private:
    std::function<std::string()> m_ownText;
    Keeps m_keeps;
    std::string m_failure;
};

} // namespace yoklama
