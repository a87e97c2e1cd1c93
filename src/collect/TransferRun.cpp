/*
 * Walks the terminal table once, in order, and hands each terminal to the collection of its
 * model's driver; the loop looks for a requested stop before each terminal.
 */
#include "collect/TransferRun.h"

#include "collect/CommandHost.h"
#include "drivers/m1/M1Driver.h"
#include "drivers/m2/M2Driver.h"
#include "drivers/nideka/NidekaDriver.h"
#include "drivers/quorvex/QuorvexDriver.h"
#include "settings/ModelStrings.h"

namespace yoklama {

void runTransfer(CommandHost& host) {
    // Read once, so rows added during the run are not visited.
    const auto n = static_cast<int>(host.terminalTable().size());
    for (int i = 0; i < n && !host.stopRequested(); ++i) {
        // Row 0 is the grid's header, so table index 0 becomes row 1.
        host.setCurrentRow(i + 1);
        switch (modelKindOf(host.terminalTable()[static_cast<std::size_t>(i)].model)) {
        case ModelKind::M1:
            m1::CollectRecords(host, i);
            break;
        case ModelKind::M2:
            m2::CollectRecords(host, i);
            break;
        case ModelKind::Quorvex:
            quorvex::CollectRecords(host, i);
            break;
        case ModelKind::Nideka:
            nideka::CollectRecords(host, i);
            break;
        case ModelKind::FingerKeeper: // its driver is not part of this build yet
        // These models collect nothing, though the current row still moves onto them.
        case ModelKind::FaceID:
        case ModelKind::Other:
            break;
        }
    }
}

} // namespace yoklama
