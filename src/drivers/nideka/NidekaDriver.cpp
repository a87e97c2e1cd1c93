#include "drivers/nideka/NidekaDriver.h"

#include "drivers/ControlSteps.h"
#include "drivers/StepNames.h"
#include "drivers/nideka/TFK524PXN.h"

namespace yoklama::nideka {
namespace {

class Steps final : public ControlSteps<TFK524PXN> {
public:
    using ControlSteps::ControlSteps;

    bool connectionSteps(std::int32_t& count) override {
        m_connected = step(steps::Connection, c().ConnectNetwork(m_r.IP.toStdString(), m_r.Port, m_r.sifre));
        return m_connected && step(steps::DeviceSelection, c().SelectDevice(dev(), 3, 38400)) &&
               step(steps::ClockSetting, c().SyncTerminalClock(dev())) && disable() &&
               step(steps::RecordCount, c().ReadStatusValue(dev(), 6, count));
    }
    std::size_t formatRecord(char* out) override {
        return formatRecordLine10(
            out, {m_r.siraNo, m_v[0], m_r.siraNo, m_v[3], m_v[4], m_v[5], m_v[6], m_v[7], 0});
    }

private:
    bool reconnect() override {
        return step(steps::Reconnection, c().ConnectNetwork(m_r.IP.toStdString(), m_r.Port, m_r.sifre)) &&
               step(steps::DeviceSelection, c().SelectDevice(dev(), 3, 38400));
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
    runControlSequence<TFK524PXN>(host, index, [](TFK524PXN& c, const TReader& r, StepNotes& s) {
        c.CloseConnection();
        return s(steps::Connection, c.ConnectNetwork(r.IP.toStdString(), r.Port, r.sifre)) &&
               s(steps::DeviceSelection, c.SelectDevice(r.cihazId, 3, 38400)) &&
               s(steps::ClockSetting, c.SyncTerminalClock(r.cihazId));
    });
}

} // namespace yoklama::nideka
