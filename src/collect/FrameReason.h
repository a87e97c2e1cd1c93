#pragma once

#include "collect/StepRecorder.h"

#include <cstdint>
#include <string>

namespace yoklama {

// Why a terminal's collection ended as it did, kept for the operator beside
// the status text: the first failure, and notes worth knowing even on success.
class FrameReason {
public:
    // The first failure wins; an empty text is none.
    void set(std::string text) {
        if (m_text.empty())
            m_text = std::move(text);
    }
    void note(const std::string& text) { addNote(m_note, text); }
    bool empty() const { return m_text.empty(); }
    // What goes beside the status: the notes first, as they came first, and the
    // failure when the terminal failed.
    std::string detail(bool failed) const {
        if (!failed || m_text.empty())
            return m_note;
        std::string detail = m_note;
        addNote(detail, m_text);
        return detail;
    }

private:
    std::string m_text;
    std::string m_note;
};

// The message of a stop asked for in the middle of a terminal.
inline constexpr const char* StoppedMidTerminal = "aktarım durduruldu; kalan kayıtlar terminalde";

// Why a terminal whose read of every record ended short of the count it gave
// keeps its copy; empty when nothing is missing (or the count is not known).
inline std::string shortReadReason(bool allRecords, std::int64_t count, std::int64_t delivered) {
    if (!allRecords || delivered >= count)
        return {};
    return "terminal " + std::to_string(count) + " kayıt bildirdi, " + std::to_string(delivered) +
           " kayıt geldi; kayıtlar terminalden silinmedi";
}

} // namespace yoklama
