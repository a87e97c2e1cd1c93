#pragma once

#include "drivers/ControlSteps.h"

namespace yoklama {

// Frame steps of the two controls that share the FP_CLOCK operations.
template <class Wrapper> class FpClockSteps : public ControlSteps<Wrapper> {
public:
    using ControlSteps<Wrapper>::ControlSteps;

    bool connectionSteps(std::int32_t& count) override {
        this->m_connected = this->step("bağlantı", this->c().ConnectNetwork(this->m_r.IP.toStdString(),
                                                                            this->m_r.Port, this->m_r.sifre));
        return this->m_connected && this->step("cihaz seçimi", this->c().SelectDevice(this->dev())) &&
               this->disable() &&
               this->step("kayıt sayısı okuma", this->c().ReadStatusValue(this->dev(), 6, count));
    }
    bool beginReadNew() override {
        return this->step("okuma başlatma", this->c().StartNewRecordRead(this->dev()));
    }
    bool readNextNew() override { return this->c().FetchNewRecord(this->dev(), m_v); }
    bool beginReadAll() override {
        return this->step("okuma başlatma", this->c().StartRecordRead(this->dev()));
    }
    bool readNextAll() override { return this->c().FetchRecord(this->dev(), m_v); }
    bool clearRecords() override {
        return this->step("kayıt silme", this->c().ClearRecordStore(this->dev()));
    }
    bool enableDevice() override {
        return this->step("terminali etkinleştirme", this->c().SetTerminalEnabled(this->dev(), 1));
    }
    int pumpsBeforeReading() const override { return 1; }
    bool enableWhenNoFirstRecord() const override { return true; }

protected:
    bool reconnect() override {
        return this->step("yeniden bağlantı", this->c().ConnectNetwork(this->m_r.IP.toStdString(),
                                                                       this->m_r.Port, this->m_r.sifre)) &&
               this->step("cihaz seçimi", this->c().SelectDevice(this->dev()));
    }

    // The nine line values with the given third field; the control has no seconds.
    RecordValues lineValues(std::int32_t third) const {
        return {this->m_r.siraNo, m_v[1], third, m_v[4], m_v[5], m_v[6], m_v[7], m_v[8], 0};
    }
    std::int32_t m_v[9] = {};
};

// Door sequence of both: command 1, a second's wait, command 4.
template <class Wrapper> void openDoorOneThenFour(CommandHost& host, int index) {
    runCommandSequence<Wrapper>(host, index, [&host](Wrapper& c, const TReader& r, StepNotes& s) {
        bool ok = s("bağlantı", c.ConnectNetwork(r.IP.toStdString(), r.Port, r.sifre)) &&
                  s("cihaz seçimi", c.SelectDevice(r.cihazId)) && s("kapı açma", c.DoorCommand(r.cihazId, 1));
        host.sleepMs(1000);
        if (ok)
            ok = s("kapı açma", c.DoorCommand(r.cihazId, 4));
        return ok;
    });
}

} // namespace yoklama
