#include "drivers/m2/M2Driver.h"

#include "drivers/NineValueSteps.h"
#include "drivers/m2/TSB100DSPC.h"

namespace yoklama::m2 {
namespace {

class Steps final : public NineValueSteps<TSB100DSPC> {
public:
    using NineValueSteps::NineValueSteps;
    std::size_t formatRecord(char* out) override { return formatRecordLine6(out, lineValues(m_r.siraNo)); }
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

void OpenDoor(TerminalRun& host, int index) {
    openDoorOneThenFour<TSB100DSPC>(host, index);
}

} // namespace yoklama::m2
