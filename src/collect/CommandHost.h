#pragma once

#include "settings/TReader.h"

#include <QString>
#include <string_view>

namespace yoklama {
namespace platform {
class ControlFactory;
}
struct ModelSlots;

// What the commands need of the window, read at the moment they need it. The
// window implements it with its widgets, yoklama-cli on the console, tests in
// memory.
class CommandHost {
public:
    virtual ~CommandHost() = default;

    virtual const TerminalTable& terminalTable() const = 0;
    // The status cell of the terminal at a table index.
    virtual void setStatus(int index, const QString& text) = 0;
    virtual QString status(int index) const = 0;
    // Why the terminal ended as it did, beside its status cell: empty after a
    // clean success, else the failed step with the system's or the control's
    // text. Set once per terminal, after its status.
    virtual void setStatusDetail(int index, const QString& detail) = 0;
    // Appends one whole line to the log panel.
    virtual void logLine(std::string_view line) = 0;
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
    virtual int desen() const = 0;

    virtual ModelSlots& modelSlots() = 0;
    virtual platform::ControlFactory& controls() = 0;
};

} // namespace yoklama
