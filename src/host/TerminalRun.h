#pragma once

#include "host/ResultView.h"
#include "host/RunSettings.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace yoklama {
class RecordFiles;
namespace platform {
class ControlFactory;
class DebugOutput;
class RegionalSettings;
} // namespace platform

// What a terminal's sequence needs of the run it is part of: the settings
// taken when the run began, where controls come from, the services the
// wrappers use, whether to stop, and the view its results go to.
//
// A run is a small value: copies share the settings, the stop and the
// notices told once, so one run can be handed to sequences on several
// threads (each with a view that may be called from there: a QueuedView, or
// one of its own through reportingTo). What it shares is safe to use from any
// thread; the view is only as safe as the one it was given.
class TerminalRun {
public:
    TerminalRun(RunSettings settings, ResultView& view, platform::ControlFactory& controls);

    // The same run, its results shown by another view.
    TerminalRun reportingTo(ResultView& view) const;

    const RunSettings& settings() const { return *m_settings; }
    const TerminalTable& terminalTable() const { return m_settings->table; }
    bool allRecordsChecked() const { return m_settings->allRecords; }
    bool newRecordsChecked() const { return m_settings->newRecords; }
    bool deleteChecked() const { return m_settings->deleteRecords; }
    const QString& dataFolder() const { return m_settings->dataFolder; }
    const QString& dataFileName() const { return m_settings->dataFileName; }
    const QString& backupFolder() const { return m_settings->backupFolder; }
    const QString& backupFileName() const { return m_settings->backupFileName; }
    int desen() const { return m_settings->desen; }

    platform::ControlFactory& controls() const { return *m_controls; }
    // Where run-time loaded terminal libraries are taken from: the executable's
    // folder unless the run was given another.
    const std::filesystem::path& libraryFolder() const { return m_libraryFolder; }
    // The debugger output that library wrappers trace their calls to.
    platform::DebugOutput& debugOutput() const { return *m_debugOutput; }
    // The computer's regional settings, for lines whose layout follows them.
    const platform::RegionalSettings& regionalSettings() const { return *m_regional; }

    // Whether the run is to stop at its next safe point (a record boundary, the
    // next terminal): asked by requestStop on any copy, or by the check the
    // run was given.
    bool stopRequested() const;
    void requestStop() const;
    // Blocks the calling thread for the given time.
    void sleepMs(int ms) const;

    // Whether a notice that concerns the whole run (a journal that could not
    // be read) is told for the first time since the run began: it goes beside
    // one terminal, not beside each.
    bool firstTelling(const std::string& notice) const;
    // A new run: every notice is new again.
    void forgetTold() const;

    // The record files of a run that works several terminals at once, shared
    // by their sinks; none when each terminal opens the files itself.
    RecordFiles* recordFiles() const { return m_recordFiles; }
    void setRecordFiles(RecordFiles* files) { m_recordFiles = files; }

    // The view's calls, as the sequences make them.
    ResultView& view() const { return *m_view; }
    void setStatus(int index, const QString& text) const { m_view->setStatus(index, text); }
    void reportResult(int index, const TerminalResult& result) const { m_view->reportResult(index, result); }
    void logLine(std::string_view line) const { m_view->logLine(line); }
    void logErrorLine(std::string_view line) const { m_view->logErrorLine(line); }
    void logNoticeLine(std::string_view line) const { m_view->logNoticeLine(line); }
    void clearLog() const { m_view->clearLog(); }
    void warningBox(const QString& caption, const QString& text) const { m_view->warningBox(caption, text); }
    void setCurrentRow(int gridRow) const { m_view->setCurrentRow(gridRow); }
    void pumpMessages() const { m_view->pumpMessages(); }
    void setRecordLines(int index, std::size_t dataLines, std::size_t backupLines) const {
        m_view->setRecordLines(index, dataLines, backupLines);
    }
    void recordCountRead(int index, std::int64_t count) const { m_view->recordCountRead(index, count); }

    // What the one who starts the run may put in place of the defaults, before
    // it starts. The check, the sleep and the trace are called from the run's
    // threads.
    void setLibraryFolder(std::filesystem::path folder) { m_libraryFolder = std::move(folder); }
    void setDebugOutput(std::shared_ptr<platform::DebugOutput> output) { m_debugOutput = std::move(output); }
    void setRegionalSettings(std::shared_ptr<const platform::RegionalSettings> regional) {
        m_regional = std::move(regional);
    }
    void setStopCheck(std::function<bool()> check) { m_stopCheck = std::move(check); }
    void setSleep(std::function<void(int)> sleep) { m_sleep = std::move(sleep); }

private:
    struct Shared;

    std::shared_ptr<const RunSettings> m_settings;
    ResultView* m_view;
    platform::ControlFactory* m_controls;
    std::filesystem::path m_libraryFolder;
    std::shared_ptr<platform::DebugOutput> m_debugOutput;
    std::shared_ptr<const platform::RegionalSettings> m_regional;
    std::function<bool()> m_stopCheck;
    std::function<void(int)> m_sleep;
    std::shared_ptr<Shared> m_shared;
    RecordFiles* m_recordFiles = nullptr;
};

} // namespace yoklama
