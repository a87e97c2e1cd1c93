#include "drivers/m1/M1Driver.h"

#include "collect/StepRecorder.h"
#include "drivers/ControlSteps.h"
#include "drivers/EnrolSteps.h"
#include "drivers/StepNames.h"
#include "drivers/m1/TSBXPC.h"
#include "host/IntegerText.h"

namespace yoklama::m1 {
namespace {

class Steps final : public ControlSteps<TSBXPC> {
public:
    using ControlSteps::ControlSteps;

    bool connectionSteps(std::int32_t& count) override {
        m_connected =
            step(steps::Connection, c().ConnectNetwork(dev(), m_r.IP.toStdString(), m_r.Port, m_r.sifre));
        return m_connected && step(steps::ClockSetting, c().SyncTerminalClock(dev())) && disable() &&
               step(steps::RecordCount, c().ReadStatusValue(dev(), 6, count));
    }
    std::size_t formatRecord(char* out) override {
        return formatRecordLine6(
            out, {m_r.siraNo, m_v[1], m_r.siraNo, m_v[4], m_v[5], m_v[6], m_v[7], m_v[8], m_v[9]});
    }

private:
    bool reconnect() override {
        return step(steps::Reconnection,
                    c().ConnectNetwork(dev(), m_r.IP.toStdString(), m_r.Port, m_r.sifre));
    }
};

} // namespace

void CollectRecords(TerminalRun& host, int index) {
    Steps steps(host, index);
    runControlFrame(host, index, steps);
}

bool EnableTerminal(TerminalRun& host, int index) {
    Steps steps(host, index);
    return enableOnly(steps);
}

void SetClock(TerminalRun& host, int index) {
    runControlSequence<TSBXPC>(host, index, [](TSBXPC& c, const TReader& r, StepNotes& s) {
        return s(steps::Connection, c.ConnectNetwork(r.cihazId, r.IP.toStdString(), r.Port, r.sifre)) &&
               s(steps::ClockSetting, c.SyncTerminalClock(r.cihazId));
    });
}

void OpenDoor(TerminalRun& host, int index) {
    runControlSequence<TSBXPC>(host, index, [](TSBXPC& c, const TReader& r, StepNotes& s) {
        return s(steps::Connection, c.ConnectNetwork(r.cihazId, r.IP.toStdString(), r.Port, r.sifre)) &&
               s(steps::DoorOpening, c.DoorCommand(r.cihazId, 3));
    });
}

namespace {
bool reconnectForEnrol(TSBXPC& c, const TReader& r) {
    return c.ConnectNetwork(r.cihazId, r.IP.toStdString(), r.Port, r.sifre);
}

// The template goes to or from a terminal that would not be taken out of
// operation all the same, but the operator is told: it is no clean success.
void disableOrTell(EnrolSequence<TSBXPC>& s) {
    if (s.disable())
        return;
    const std::string text = s.c().failureText();
    s.note(stepFailureText(steps::Disabling, text));
}
} // namespace

void ReadEnrolData(TerminalRun& host, EnrolPanel& panel, int index) {
    EnrolSequence<TSBXPC> s(host, index, reconnectForEnrol);
    s.run("şablon okunamadı", [&] {
        // The fields are read after the connection is opened, the download is
        // tried even when it was not.
        if (s.step(steps::Connection,
                   s.c().ConnectNetwork(s.dev(), s.r().IP.toStdString(), s.r().Port, s.r().sifre)))
            disableOrTell(s);
        const std::int32_t person = strToInt(panel.personText());
        const std::int32_t finger = strToInt(panel.fingerText());
        s.download(panel, person, finger, 6916);
        return true;
    });
}

void WriteEnrolData(TerminalRun& host, EnrolPanel& panel, int index) {
    EnrolSequence<TSBXPC> s(host, index, reconnectForEnrol);
    s.run("şablon yazılamadı", [&] {
        if (s.step(steps::Connection,
                   s.c().ConnectNetwork(s.dev(), s.r().IP.toStdString(), s.r().Port, s.r().sifre)))
            disableOrTell(s);
        s.upload(panel);
        return true;
    });
}

} // namespace yoklama::m1
