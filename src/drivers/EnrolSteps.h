#pragma once

#include "collect/CommandHost.h"
#include "collect/EnrolPanel.h"
#include "platform/Dispatch.h"

#include <QString>
#include <memory>
#include <string>

namespace yoklama {

// What the enrolment sequences of every model share: the control in the
// model's slot, the terminal put back into operation and released on every
// path (an exception included, before it goes on to the operator), and the
// outcome told in the status cell's tooltip; the status text stays.
template <class Wrapper> class EnrolSequence {
public:
    EnrolSequence(CommandHost& host, int index, std::unique_ptr<Wrapper>& slot)
        : m_host(host), m_index(index), m_r(host.terminalTable()[static_cast<std::size_t>(index)]),
          m_slot(slot) {
        // An unregistered control raises here; nothing is held yet.
        m_slot.reset();
        m_slot = std::make_unique<Wrapper>(host.controls().create(Wrapper::ClassId));
    }
    ~EnrolSequence() { release(true); }
    EnrolSequence(const EnrolSequence&) = delete;
    EnrolSequence& operator=(const EnrolSequence&) = delete;

    Wrapper& c() { return *m_slot; }
    const TReader& r() const { return m_r; }
    std::int32_t dev() const { return m_r.cihazId; }

    // Notes a failed step, with the control's own text.
    bool step(const char* name, bool ok) {
        if (!ok && m_why.empty()) {
            m_why = std::string(name) + " başarısız";
            if (const std::string t = m_slot->failureText(); !t.empty())
                m_why += ": " + t;
        }
        return ok;
    }
    void note(const std::string& text) { m_note += (m_note.empty() ? "" : "; ") + text; }
    void disable() {
        m_disabled = true;
        c().SetTerminalEnabled(dev(), 0);
    }
    // Enables the terminal (when enable says so, or when this sequence disabled
    // it), disconnects and frees the control, and tells the outcome.
    void finish(bool enable, const char* what) {
        if (enable || m_disabled)
            c().SetTerminalEnabled(dev(), 1);
        release(false);
        std::string detail = m_why.empty() ? m_note : std::string(what) + ": " + m_why;
        if (!m_why.empty() && !m_note.empty())
            detail += "; " + m_note;
        if (!detail.empty())
            m_host.setStatusDetail(m_index, QString::fromStdString(detail));
    }
    // After an exception: the terminal back into operation when this sequence
    // took it out, and the control freed; the exception goes on.
    void failed(const char* what, const std::exception& e) {
        m_host.setStatusDetail(m_index, QString::fromStdString(std::string(what) + ": " + e.what()));
        release(true);
    }

private:
    void release(bool quietly) {
        if (!m_slot)
            return;
        if (quietly) {
            try {
                if (m_disabled)
                    m_slot->SetTerminalEnabled(dev(), 1);
                m_slot->CloseConnection();
            } catch (...) {
            }
        } else {
            m_slot->CloseConnection();
        }
        m_disabled = false;
        m_slot.reset();
    }

    CommandHost& m_host;
    const int m_index;
    const TReader m_r;
    std::unique_ptr<Wrapper>& m_slot;
    bool m_disabled = false;
    std::string m_why;
    std::string m_note;
};

} // namespace yoklama
