#pragma once

#include <string>
#include <vector>

namespace yoklama::test {

// Notes every fdatasync and fsync of this process in an event log, as
// "fdatasync(<file name>)" and "fsync(<file name>)", while the probe lives; the
// calls still reach the system. Linked into a test executable, it stands in for
// the C library's functions, so a test can see when the record files were
// flushed among the controls' calls. One probe at a time.
class SyncProbe {
public:
    explicit SyncProbe(std::vector<std::string>& events);
    ~SyncProbe();
    SyncProbe(const SyncProbe&) = delete;
    SyncProbe& operator=(const SyncProbe&) = delete;

    // From now on, the syncs of a file whose name is name fail with error
    // (noted all the same): a disk that reports its failure only at the flush.
    void failSyncOf(const std::string& name, int error);
};

} // namespace yoklama::test
