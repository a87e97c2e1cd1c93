#include "drivers/quorvex/QuorvexDriver.h"

#include "drivers/FpClockSteps.h"
#include "drivers/ModelSlots.h"
#include "platform/Errors.h"

namespace yoklama::quorvex {
namespace {

class Steps final : public FpClockSteps<TFP_CLOCK> {
public:
    Steps(CommandHost& host, int index) : FpClockSteps(host, index, host.modelSlots().quorvex) {}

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

void CollectRecords(CommandHost& host, int index) {
    Steps steps(host, index);
    runControlFrame(host, index, steps);
}

void SetClock(CommandHost& host, int index) {
    runCommandSequence(host, index, host.modelSlots().quorvex,
                       [](TFP_CLOCK& c, const TReader& r, StepNotes& s) {
                           return s("bağlantı", c.ConnectNetwork(r.IP, r.Port, r.sifre)) &&
                                  s("cihaz seçimi", c.SelectDevice(r.cihazId)) &&
                                  s("saat ayarı", c.SyncTerminalClock(r.cihazId));
                       });
}

void OpenDoor(CommandHost& host, int index) {
    openDoorOneThenFour(host, index, host.modelSlots().quorvex);
}

void DeleteAdministrators(CommandHost& host, int index) {
    runCommandSequence(host, index, host.modelSlots().quorvex,
                       [](TFP_CLOCK& c, const TReader& r, StepNotes& s) {
                           return s("bağlantı", c.ConnectNetwork(r.IP, r.Port, r.sifre)) &&
                                  s("cihaz seçimi", c.SelectDevice(r.cihazId)) &&
                                  s("yönetici silme", c.ClearAdministrators(r.cihazId));
                       });
}

} // namespace yoklama::quorvex
