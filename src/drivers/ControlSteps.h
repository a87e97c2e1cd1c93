#pragma once

#include "collect/ControlFrame.h"
#include "host/CommandHost.h"
#include "platform/Dispatch.h"

#include <functional>
#include <memory>
#include <string>

namespace yoklama {

// What every control driver's frame steps share: the model slot, the terminal,
// creating and freeing the control.
template <class Wrapper> class ControlSteps : public FrameSteps {
public:
    ControlSteps(CommandHost& host, int index, std::unique_ptr<Wrapper>& slot)
        : m_host(host), m_r(host.terminalTable()[static_cast<std::size_t>(index)]), m_slot(slot) {}

    void create() override {
        m_slot.reset();
        m_slot = std::make_unique<Wrapper>(m_host.controls().create(Wrapper::ClassId));
    }
    bool connected() const override { return m_connected; }
    bool disableTried() const override { return m_disableTried; }
    std::string failure() const override {
        if (m_failedStep == nullptr)
            return {};
        std::string text = std::string(m_failedStep) + " başarısız";
        if (!m_failedText.empty())
            text += ": " + m_failedText;
        return text;
    }
    std::string controlText() const override { return m_slot ? m_slot->failureText() : std::string(); }
    bool reconnectAndEnable() override {
        c().CloseConnection();
        return reconnect() && enableDevice();
    }
    bool hasInstance() const override { return m_slot != nullptr; }
    void disconnectAndFree() override {
        m_slot->CloseConnection();
        m_slot.reset();
    }

protected:
    // Opens the connection again and selects the device, as the connection
    // steps do, without the steps that change the terminal.
    virtual bool reconnect() = 0;

    // Notes a step's failure (its name and the control's text) and passes its
    // result on, so chains read as they run.
    bool step(const char* name, bool ok) {
        if (!ok) {
            m_failedStep = name;
            m_failedText = m_slot ? m_slot->failureText() : std::string();
        }
        return ok;
    }
    // The step that takes the terminal out of operation.
    bool disable() {
        m_disableTried = true;
        return step("terminali devre dışı bırakma", c().SetTerminalEnabled(dev(), 0));
    }

    Wrapper& c() { return *m_slot; }
    std::int32_t dev() const { return m_r.cihazId; }

    CommandHost& m_host;
    const TReader m_r;
    std::unique_ptr<Wrapper>& m_slot;
    bool m_connected = false;
    bool m_disableTried = false;
    const char* m_failedStep = nullptr;
    std::string m_failedText;
};

// Names the steps of a short command sequence, so that a failure says which
// one failed and with the control's own text.
class StepNotes {
public:
    explicit StepNotes(std::function<std::string()> controlText) : m_controlText(std::move(controlText)) {}
    bool operator()(const char* name, bool ok) {
        if (!ok && m_failure.empty()) {
            m_failure = std::string(name) + " başarısız";
            if (const std::string t = m_controlText(); !t.empty())
                m_failure += ": " + t;
        }
        return ok;
    }
    const std::string& failure() const { return m_failure; }

private:
    std::function<std::string()> m_controlText;
    std::string m_failure;
};

// The shape of the short command sequences (clock, door, administrators): free
// the slot, create a control, run the chain with every exception caught as a
// failure, write "Ok." or "Fail." and the reason, then close and free.
template <class Wrapper, class Chain>
void runCommandSequence(CommandHost& host, int index, std::unique_ptr<Wrapper>& slot, Chain chain) {
    const TReader r = host.terminalTable()[static_cast<std::size_t>(index)];
    bool ok = false;
    std::string why;
    StepNotes steps([&slot] { return slot ? slot->failureText() : std::string(); });
    try {
        slot.reset();
        try {
            slot = std::make_unique<Wrapper>(host.controls().create(Wrapper::ClassId));
        } catch (const std::exception& e) {
            why = std::string("denetim oluşturulamadı: ") + e.what();
            throw;
        }
        ok = chain(*slot, r, steps);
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
    if (slot) {
        slot->CloseConnection();
        slot.reset();
    }
}

} // namespace yoklama
