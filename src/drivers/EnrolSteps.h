#pragma once

#include "collect/EnrolTemplate.h"
#include "collect/StepRecorder.h"
#include "drivers/StepNames.h"
#include "host/TerminalRun.h"
#include "platform/Dispatch.h"

#include <QString>
#include <memory>
#include <string>
#include <vector>

namespace yoklama {

// What the enrolment sequences of every model share: a control of the
// sequence's own, the terminal put back into operation and released on every
// path (an exception included, before it goes on to the operator), and the
// outcome reported with the reason for the status cell's tooltip; the status
// text stays.
template <class Wrapper> class EnrolSequence {
public:
    // Opens the connection again the way the sequence opened it, without the
    // steps that change the terminal.
    using Reconnect = bool (*)(Wrapper& c, const TReader& r);

    EnrolSequence(TerminalRun& host, int index, Reconnect reconnect)
        : m_host(host), m_index(index), m_r(host.terminalTable()[static_cast<std::size_t>(index)]),
          m_reconnect(reconnect) {
        // An unregistered control raises here; nothing is held yet.
        m_control = std::make_unique<Wrapper>(host.controls().create(Wrapper::ClassId));
    }
    ~EnrolSequence() { release(); }
    EnrolSequence(const EnrolSequence&) = delete;
    EnrolSequence& operator=(const EnrolSequence&) = delete;

    Wrapper& c() { return *m_control; }
    const TReader& r() const { return m_r; }
    std::int32_t dev() const { return m_r.cihazId; }

    // Notes a failed step, with the control's own text.
    bool step(const char* name, bool ok) { return m_steps(name, ok); }
    void note(const std::string& text) { addNote(m_note, text); }
    // Runs the steps of one panel action: the terminal put back and the
    // control released at the end, and, when the steps raise, before the
    // exception goes on. The steps return whether the terminal is enabled at
    // the end even when this sequence did not take it out of operation.
    template <class Steps> void run(const char* what, Steps steps) {
        bool enable = false;
        try {
            enable = steps();
        } catch (const std::exception& e) {
            failed(what, e);
            throw;
        }
        finish(enable, what);
    }
    // Downloads a person's finger template; its elements 0 to last go into
    // the panel's memo.
    bool download(EnrolPanel& panel, std::int32_t person, std::int32_t finger, int last) {
        std::int32_t a = 0, b = 0;
        platform::OleVariant data;
        const bool ok =
            step(steps::TemplateDownload, c().DownloadEnrolData(dev(), person, dev(), finger, a, data, b));
        if (ok)
            fillMemo(panel, data, last);
        return ok;
    }
    // Uploads the memo's template as person 1, finger 0; the lines it took as 0
    // are told beside the outcome.
    bool upload(const EnrolPanel& panel) {
        std::vector<int> rejected;
        platform::OleVariant data(buildTemplate(panel.memoLines(), &rejected));
        if (!rejected.empty())
            note(rejectedLinesText(rejected));
        return step(steps::TemplateUpload,
                    c().UploadEnrolData(dev(), 1, dev(), 0, 0, data, EnrolUploadConstant));
    }
    // Takes the terminal out of operation; from here on it is put back on
    // every path.
    bool disable() {
        m_disabled = true;
        return c().SetTerminalEnabled(dev(), 0);
    }
    // Enables the terminal (when enable says so, or when this sequence disabled
    // it), disconnects and frees the control, and tells the outcome of this
    // action in the tooltip (nothing when it went well: an earlier reason must
    // not stay beside a good template).
    void finish(bool enable, const char* what) {
        if (enable || m_disabled) {
            const bool wasDisabled = m_disabled;
            if (!c().SetTerminalEnabled(dev(), 1) && wasDisabled)
                enableOverANewConnection();
            m_disabled = false;
        }
        release();
        const std::string& why = m_steps.failure();
        std::string detail = why.empty() ? std::string() : std::string(what) + ": " + why;
        addNote(detail, m_note);
        const QString reason = QString::fromStdString(detail);
        m_host.reportResult(m_index,
                            {why.empty() ? okOrWarning(reason) : Outcome::Failed, QString(), reason});
    }
    // After an exception: the terminal back into operation when this sequence
    // took it out, and the control freed, before the exception goes on.
    void failed(const char* what, const std::exception& e) {
        std::string detail = std::string(what) + ": " + e.what();
        if (m_disabled) {
            bool enabled = false;
            try {
                enabled = c().SetTerminalEnabled(dev(), 1);
            } catch (...) {
            }
            if (!enabled)
                enableOverANewConnection();
            m_disabled = false;
        }
        addNote(detail, m_note);
        m_host.reportResult(m_index, {Outcome::Failed, QString(), QString::fromStdString(detail)});
        release();
    }

private:
    // The old connection is most likely gone: one more try over a new one, and
    // a word for the operator when that fails too.
    void enableOverANewConnection() {
        std::string text = m_control->failureText();
        try {
            m_control->CloseConnection();
            if (m_reconnect(*m_control, m_r) && m_control->SetTerminalEnabled(dev(), 1))
                return;
            text = m_control->failureText();
        } catch (const std::exception& e) {
            text = e.what();
        } catch (...) {
        }
        note("terminal devre dışı kalmış olabilir" + (text.empty() ? std::string() : " (" + text + ")"));
    }
    void release() {
        if (!m_control)
            return;
        try {
            if (m_disabled)
                m_control->SetTerminalEnabled(dev(), 1);
            m_control->CloseConnection();
        } catch (...) {
        }
        m_disabled = false;
        m_control.reset();
    }

    TerminalRun& m_host;
    const int m_index;
    const TReader m_r;
    std::unique_ptr<Wrapper> m_control;
    Reconnect m_reconnect;
    bool m_disabled = false;
    // The first step that failed, with the control's text.
    StepRecorder m_steps{[this] { return m_control ? m_control->failureText() : std::string(); }};
    std::string m_note;
};

} // namespace yoklama
