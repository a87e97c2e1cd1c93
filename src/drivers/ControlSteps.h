#pragma once

#include "collect/ControlFrame.h"
#include "collect/StepRecorder.h"
#include "drivers/StepNames.h"
#include "host/TerminalRun.h"
#include "platform/Dispatch.h"

#include <functional>
#include <memory>
#include <string>

namespace yoklama {

// Whether a control has a fetch of its own for new records.
template <class Wrapper>
concept FetchesNewRecords = requires(Wrapper& w, std::int32_t (&v)[Wrapper::FetchedValues]) {
    w.FetchNewRecord(std::int32_t{}, v);
};

// What every control driver's frame steps share: the terminal, and the
// control of this one collection, created and freed here and never kept past
// it.
template <class Wrapper> class ControlSteps : public FrameSteps {
public:
    ControlSteps(TerminalRun& host, int index)
        : m_host(host), m_r(host.terminalTable()[static_cast<std::size_t>(index)]) {}

    void create() override {
        m_control.reset();
        m_control = std::make_unique<Wrapper>(m_host.controls().create(Wrapper::ClassId));
    }
    bool connected() const override { return m_connected; }
    bool disableTried() const override { return m_disableTried; }
    std::string failure() const override { return m_steps.failure(); }
    std::string controlText() const override { return m_control ? m_control->failureText() : std::string(); }
    bool reconnectAndEnable() override {
        c().CloseConnection();
        return reconnect() && enableDevice();
    }
    bool hasInstance() const override { return m_control != nullptr; }
    void disconnectAndFree() override {
        m_control->CloseConnection();
        m_control.reset();
    }

    // The steps every control takes alike, under the same names; a driver
    // overrides only where its control differs.
    bool beginReadNew() override { return step(steps::ReadStart, c().StartNewRecordRead(dev())); }
    bool readNextNew() override {
        // A control without a fetch of its own for new records reads them with
        // its record fetch, after the new-records start.
        if constexpr (FetchesNewRecords<Wrapper>)
            return c().FetchNewRecord(dev(), m_v);
        else
            return c().FetchRecord(dev(), m_v);
    }
    bool beginReadAll() override { return step(steps::ReadStart, c().StartRecordRead(dev())); }
    bool readNextAll() override { return c().FetchRecord(dev(), m_v); }
    bool clearRecords() override { return step(steps::Clearing, c().ClearRecordStore(dev())); }
    bool enableDevice() override { return step(steps::Enabling, c().SetTerminalEnabled(dev(), 1)); }
    int pumpsBeforeReading() const override { return 2; }
    bool enableWhenNoFirstRecord() const override { return false; }

protected:
    // Opens the connection again and selects the device, as the connection
    // steps do, without the steps that change the terminal.
    virtual bool reconnect() = 0;

    // Notes a step's failure (its name and the control's text) and passes its
    // result on, so chains read as they run.
    bool step(const char* name, bool ok) { return m_steps(name, ok); }
    // The step that takes the terminal out of operation.
    bool disable() {
        m_disableTried = true;
        return step(steps::Disabling, c().SetTerminalEnabled(dev(), 0));
    }

    Wrapper& c() { return *m_control; }
    std::int32_t dev() const { return m_r.cihazId; }

    TerminalRun& m_host;
    const TReader m_r;
    std::unique_ptr<Wrapper> m_control;
    bool m_connected = false;
    bool m_disableTried = false;
    // The last step that failed: where the frame left the terminal.
    StepRecorder m_steps{[this] { return m_control ? m_control->failureText() : std::string(); },
                         StepRecorder::Keeps::Last};
    // The values of the record last fetched.
    std::int32_t m_v[Wrapper::FetchedValues] = {};
};

// Names the steps of a short control sequence, so that a failure says which
// one failed (the first) and with the control's own text.
using StepNotes = StepRecorder;

// The shape of the short control sequences (clock, door, administrators):
// create a control of their own, run the chain with every exception caught as
// a failure, write "Ok." or "Fail." and the reason, then close and free it.
template <class Wrapper, class Chain> void runControlSequence(TerminalRun& host, int index, Chain chain) {
    const TReader r = host.terminalTable()[static_cast<std::size_t>(index)];
    std::unique_ptr<Wrapper> control;
    bool ok = false;
    std::string why;
    StepNotes steps([&control] { return control ? control->failureText() : std::string(); });
    try {
        try {
            control = std::make_unique<Wrapper>(host.controls().create(Wrapper::ClassId));
        } catch (const std::exception& e) {
            why = std::string("denetim oluşturulamadı: ") + e.what();
            throw;
        }
        ok = chain(*control, r, steps);
    } catch (const std::exception& e) {
        ok = false;
        if (why.empty())
            why = e.what();
    } catch (...) {
        ok = false;
    }
    if (!ok && why.empty())
        why = steps.failure().empty() ? "bilinmeyen hata" : steps.failure();
    const QString text = ok ? QStringLiteral("Ok.") : QStringLiteral("Fail.");
    host.setStatus(index, text);
    host.reportResult(index, ok ? TerminalResult{Outcome::Ok, text, QString()}
                                : TerminalResult{Outcome::Failed, text, QString::fromStdString(why)});
    if (control) {
        control->CloseConnection();
        control.reset();
    }
}

} // namespace yoklama
