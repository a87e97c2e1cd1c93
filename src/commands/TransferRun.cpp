#include "commands/TransferRun.h"

#include "collect/RecordSink.h"
#include "drivers/ModelRegistry.h"
#include "host/CommandHost.h"
#include "platform/Errors.h"

namespace yoklama {

void runTransfer(CommandHost& host) {
    const auto n = static_cast<int>(host.terminalTable().size());
    bool collects = false;
    for (const TReader& r : host.terminalTable()) {
        const ModelEntry* m = findModel(r.model);
        collects = collects || (m != nullptr && m->collectRecords != nullptr);
    }
    // A record file that is no regular file keeps no line as a file does
    // (/dev/null swallows them all, and the terminal would then be cleared of
    // them): such a run is refused before any terminal is reached, so that
    // every record stays where it is. The files are checked again when they
    // are opened, since the window's texts may change during the run.
    if (collects) {
        if (const std::string why = RecordSink::refusal(host); !why.empty())
            throw IoError(why + "; aktarım başlatılmadı, hiçbir terminale dokunulmadı");
    }
    for (int i = 0; i < n && !host.stopRequested(); ++i) {
        host.setCurrentRow(i + 1);
        const ModelEntry* m = findModel(host.terminalTable()[static_cast<std::size_t>(i)].model);
        if (m != nullptr && m->collectRecords != nullptr)
            m->collectRecords(host, i);
    }
}

} // namespace yoklama
