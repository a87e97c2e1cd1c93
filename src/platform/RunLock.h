#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace yoklama::platform {

// An exclusive, advisory lock held while one collection runs, so that two
// scheduled runs over the same settings never interleave on the same files. It
// is released when the object goes, or when the process ends in any way.
class RunLock {
public:
    enum class Result { Locked, HeldByAnother, Failed };

    RunLock();
    ~RunLock();
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    // Locks the file "<settings>.lock" beside the settings file, created when
    // missing; where none can be created (a read-only folder), the settings file
    // itself. Never waits.
    Result tryLock(const std::filesystem::path& settingsFile);
    // The file locked or tried last, and the system's reason of a failure.
    const std::filesystem::path& path() const { return m_path; }
    const std::string& error() const { return m_error; }

private:
    struct Impl; // the open lock
    std::unique_ptr<Impl> m_impl;
    std::filesystem::path m_path;
    std::string m_error;
};

} // namespace yoklama::platform
