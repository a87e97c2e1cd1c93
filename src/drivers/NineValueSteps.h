#pragma once

#include "drivers/ControlSteps.h"
#include "drivers/StepNames.h"

namespace yoklama {

// Frame steps of the two controls that share the FP_CLOCK operations.
template <class Wrapper> class NineValueSteps : public ControlSteps<Wrapper> {
public:
    using ControlSteps<Wrapper>::ControlSteps;

    bool connectionSteps(std::int32_t& count) override {
        this->m_connected =
            this->step(steps::Connection,
                       this->c().ConnectNetwork(this->m_r.IP.toStdString(), this->m_r.Port, this->m_r.sifre));
        return this->m_connected && this->step(steps::DeviceSelection, this->c().SelectDevice(this->dev())) &&
               this->disable() &&
               this->step(steps::RecordCount, this->c().ReadStatusValue(this->dev(), 6, count));
    }
    int pumpsBeforeReading() const override { return 1; }
    bool enableWhenNoFirstRecord() const override { return true; }

protected:
    bool reconnect() override {
        return this->step(steps::Reconnection, this->c().ConnectNetwork(this->m_r.IP.toStdString(),
                                                                        this->m_r.Port, this->m_r.sifre)) &&
               this->step(steps::DeviceSelection, this->c().SelectDevice(this->dev()));
    }

    // The nine line values with the given third field; the control has no seconds.
    RecordValues lineValues(std::int32_t third) const {
        const auto& v = this->m_v;
        return {this->m_r.siraNo, v[1], third, v[4], v[5], v[6], v[7], v[8], 0};
    }
};

// Door sequence of both: command 1, a second's wait, command 4.
template <class Wrapper> void openDoorOneThenFour(TerminalRun& host, int index) {
    runControlSequence<Wrapper>(host, index, [&host](Wrapper& c, const TReader& r, StepNotes& s) {
        bool ok = s(steps::Connection, c.ConnectNetwork(r.IP.toStdString(), r.Port, r.sifre)) &&
                  s(steps::DeviceSelection, c.SelectDevice(r.cihazId)) &&
                  s(steps::DoorCommand1, c.DoorCommand(r.cihazId, 1));
        host.sleepMs(1000);
        if (ok)
            ok = s(steps::DoorCommand4, c.DoorCommand(r.cihazId, 4));
        return ok;
    });
}

} // namespace yoklama
