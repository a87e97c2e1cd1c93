#include "drivers/quorvex/QuorvexDriver.h"

#include "drivers/EnrolSteps.h"
#include "drivers/NineValueSteps.h"
#include "drivers/StepNames.h"
#include "drivers/quorvex/TFP_CLOCK.h"
#include "platform/Errors.h"

namespace yoklama::quorvex {
namespace {

class Steps final : public NineValueSteps<TFP_CLOCK> {
public:
    using NineValueSteps::NineValueSteps;

    std::size_t formatRecord(char* out) override {
        switch (m_host.desen()) {
        case 1:
            return formatRecordLine6(out, lineValues(m_r.siraNo));
        case 2:
            return formatRecordLine10(out, lineValues(m_v[3]));
        default:
            // No layout exists for other values: never guess one, and never clear
            // a terminal whose records could not be written.
            throw SettingsError("Kayıt deseni ayarı (OUTPUT/desen = " + std::to_string(m_host.desen()) +
                                ") geçersiz: 1 veya 2 olmalı");
        }
    }
    bool allRecordsForcesRead() const override { return true; }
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
    runControlSequence<TFP_CLOCK>(host, index, [](TFP_CLOCK& c, const TReader& r, StepNotes& s) {
        return s(steps::Connection, c.ConnectNetwork(r.IP.toStdString(), r.Port, r.sifre)) &&
               s(steps::DeviceSelection, c.SelectDevice(r.cihazId)) &&
               s(steps::ClockSetting, c.SyncTerminalClock(r.cihazId));
    });
}

void OpenDoor(TerminalRun& host, int index) {
    openDoorOneThenFour<TFP_CLOCK>(host, index);
}

void DeleteAdministrators(TerminalRun& host, int index) {
    runControlSequence<TFP_CLOCK>(host, index, [](TFP_CLOCK& c, const TReader& r, StepNotes& s) {
        return s(steps::Connection, c.ConnectNetwork(r.IP.toStdString(), r.Port, r.sifre)) &&
               s(steps::DeviceSelection, c.SelectDevice(r.cihazId)) &&
               s(steps::AdministratorDeletion, c.ClearAdministrators(r.cihazId));
    });
}

namespace {
bool reconnectForEnrol(TFP_CLOCK& c, const TReader& r) {
    return c.ConnectNetwork(r.IP.toStdString(), r.Port, r.sifre) && c.SelectDevice(r.cihazId);
}
} // namespace

void ReadEnrolData(TerminalRun& host, EnrolPanel& panel, int index) {
    EnrolSequence<TFP_CLOCK> s(host, index, reconnectForEnrol);
    s.run("şablon okunamadı", [&] {
        const bool ok = s.step(steps::Connection,
                               s.c().ConnectNetwork(s.r().IP.toStdString(), s.r().Port, s.r().sifre)) &&
                        s.step(steps::DeviceSelection, s.c().SelectDevice(s.dev()));
        // The download runs only on a terminal taken out of operation. Always
        // person 1, finger 0: the panel's fields are not this model's.
        if (ok && s.step(steps::Disabling, s.disable()))
            s.download(panel, 1, 0, TemplateElements - 1);
        // A terminal this sequence took out of operation goes back into it,
        // whatever the download gave.
        return false;
    });
}

void WriteEnrolData(TerminalRun& host, EnrolPanel& panel, int index) {
    EnrolSequence<TFP_CLOCK> s(host, index, reconnectForEnrol);
    s.run("şablon yazılamadı", [&] {
        if (s.step(steps::Connection,
                   s.c().ConnectNetwork(s.r().IP.toStdString(), s.r().Port, s.r().sifre)) &&
            s.step(steps::DeviceSelection, s.c().SelectDevice(s.dev())))
            s.disable();
        // Uploaded even when the connection failed.
        return s.upload(panel);
    });
}

} // namespace yoklama::quorvex
