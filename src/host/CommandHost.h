#pragma once

#include "host/TerminalResult.h"
#include "settings/TReader.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <string_view>

namespace yoklama {
class RecordFiles;
namespace platform {
class ControlFactory;
class DebugOutput;
class RegionalSettings;
} // namespace platform

// What the commands need of the window, read at the moment they need it. The
// window implements it with its widgets, yoklama-cli on the console, tests in
// memory.
class CommandHost {
public:
    CommandHost();
    virtual ~CommandHost();
    CommandHost(const CommandHost&) = delete;
    CommandHost& operator=(const CommandHost&) = delete;

    virtual const TerminalTable& terminalTable() const = 0;
    // Shows the stage the terminal at a table index is at in its status cell;
    // a sequence also shows its final text here at the moment it knows it,
    // before it puts the terminal back into operation.
    virtual void setStatus(int index, const QString& text) = 0;
    // How the terminal ended, once per terminal when its sequence is done with
    // it (a later sequence on the same terminal replaces it).
    virtual void reportResult(int index, const TerminalResult& result) = 0;
    // Appends one record line to the log panel.
    virtual void logLine(std::string_view line) = 0;
    // Appends one error line of a terminal ("Terminal : <IP>:<Port>, Hata :
    // ...") to the log panel.
    virtual void logErrorLine(std::string_view line) = 0;
    // Empties the log panel.
    virtual void clearLog() = 0;
    // A warning message box with an OK button over the window, answered before
    // the command goes on.
    virtual void warningBox(const QString& caption, const QString& text) = 0;
    // Makes grid row (table index + 1) the current row.
    virtual void setCurrentRow(int gridRow) = 0;
    // Lets the window process pending messages.
    virtual void pumpMessages() = 0;
    // Blocks the calling thread for the given time.
    virtual void sleepMs(int ms) = 0;
    // Whether the run is to stop at the next record boundary (a signal asked
    // the headless collector to end).
    virtual bool stopRequested() const { return false; }

    virtual bool allRecordsChecked() const = 0; // cbTumKayitlar
    virtual bool newRecordsChecked() const = 0; // cbYeniKayitlar
    virtual bool deleteChecked() const = 0;     // cbSil
    virtual QString dataFolder() const = 0;     // edVeriYolu
    virtual QString dataFileName() const = 0;   // edVeriDosyasi
    virtual QString backupFolder() const = 0;   // edYedekYolu
    virtual QString backupFileName() const = 0; // edYedekDosyasi
    // The record layout of Quorvex terminals (OUTPUT/desen: 1 six fields, 2
    // ten). Unlike the other settings it has no control in the window: the
    // file's value is kept as it was read and never written back, so a value
    // added by hand survives every save.
    virtual int desen() const = 0;

    virtual platform::ControlFactory& controls() = 0;

    // Where run-time loaded terminal libraries are taken from: the executable's
    // folder.
    virtual std::filesystem::path libraryFolder() const;
    // The debugger output that library wrappers trace their calls to.
    virtual platform::DebugOutput& debugOutput();
    // The computer's regional settings, for lines whose layout follows them.
    virtual const platform::RegionalSettings& regionalSettings();
    // Lines a terminal's collection put into the data file and into the backup
    // file; they differ when the backup file refused a line the data file kept.
    // Set once per terminal whose files were opened, before its result.
    virtual void setRecordLines(int /*index*/, std::size_t /*dataLines*/, std::size_t /*backupLines*/) {}
    // The number of records the terminal at a table index says it holds, as its
    // connection steps read it before any record; a host may show the
    // collection's progress against it (each record then comes as a logLine).
    // Not called when those steps failed.
    virtual void recordCountRead(int /*index*/, std::int64_t /*count*/) {}
    // The record files of a run that works several terminals at once, shared by
    // their sinks; none when each terminal opens the files itself.
    virtual RecordFiles* recordFiles() { return nullptr; }

    // Whether a notice that concerns the whole run (a journal that could not
    // be read) is told for the first time since the run began: it goes beside
    // one terminal, not beside each.
    bool firstTelling(const std::string& notice) { return m_told.insert(notice).second; }
    // A new run: every notice is new again.
    void forgetTold() { m_told.clear(); }

private:
    std::set<std::string> m_told;
    std::unique_ptr<platform::DebugOutput> m_debugOutput;
    std::unique_ptr<platform::RegionalSettings> m_regional;
};

} // namespace yoklama
