#include "commands/TransferRun.h"

#include "collect/CommandHost.h"
#include "drivers/ModelRegistry.h"

namespace yoklama {

void runTransfer(CommandHost& host) {
    const auto n = static_cast<int>(host.terminalTable().size());
    for (int i = 0; i < n && !host.stopRequested(); ++i) {
        host.setCurrentRow(i + 1);
        const ModelEntry* m = findModel(host.terminalTable()[static_cast<std::size_t>(i)].model);
        if (m != nullptr && m->collectRecords != nullptr)
            m->collectRecords(host, i);
    }
}

} // namespace yoklama
