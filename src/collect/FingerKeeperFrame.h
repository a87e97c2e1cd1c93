#pragma once

#include "collect/ControlFrame.h"
#include "platform/OleDateTime.h"

#include <cstdint>

namespace yoklama {
class TerminalRun;

// One record as the Finger Keeper library hands it out.
struct FingerKeeperFetch {
    std::int32_t person = 0;
    std::int32_t second = 0;
    std::int32_t third = 0;
    double date = 0; // automation date, local time
};

// The steps the Finger Keeper driver supplies to its collection frame; the
// steps own the wrapper for the one collection. Every step but create() talks
// to the library through that wrapper, and returns false without a call when
// there is none.
class FingerKeeperSteps : public ReenableSteps {
public:
    // Creates the wrapper; false when its library could not be loaded. May
    // raise.
    virtual bool create() = 0;
    virtual bool hasInstance() const = 0;
    virtual bool connect() = 0;
    // Takes the terminal out of operation.
    virtual bool disable() = 0;
    // Sets the terminal's clock to the computer's local time.
    virtual bool setClockToNow() = 0;
    virtual bool recordCount(std::int32_t& count) = 0;
    // Begins a read: new records only, or all of them.
    virtual bool beginRead(bool newOnly) = 0;
    // The next record; false when the terminal delivers no further one.
    virtual bool readNext(FingerKeeperFetch& record) = 0;
    // What the library said when it ended the last read other than "no further
    // record" (its end of the read may not have reached the terminal); empty
    // otherwise.
    virtual std::string endOfReadText() const { return {}; }
    virtual bool clearRecords() = 0;
    // Disconnects and frees the wrapper.
    virtual void disconnectAndFree() = 0;
};

// Collects one Finger Keeper terminal: connect, take it out of operation, set
// its clock, read, write the record files, clear on success, and show each
// stage in its status cell; the terminal is put back into operation and
// released on every path. Records stamped at or before 2000-01-01 00:00:00 are
// kept out of the data and backup files and written to the rejected-records
// file instead; a terminal is cleared only once that file holds them.
void runFingerKeeperFrame(TerminalRun& host, int index, FingerKeeperSteps& steps);

// Whether a record's stamp comes after 2000-01-01 00:00:00: older stamps are
// what a terminal with a lost clock writes, and are not collected.
bool laterThanYear2000(const platform::DateTimeParts& t);

// The rejected-records file: the data folder text immediately followed by this
// name, as the data file is built. It receives, in the Finger Keeper layout,
// the records stamped too early to be real (a terminal whose clock was lost).
inline constexpr const char* RejectedFileName = "reddedilen.txt";

// The status texts of the Finger Keeper sequences (UTF-8).
namespace fkstatus {
inline constexpr const char* Connecting = " Bağlanıyor...";
inline constexpr const char* Copying = " Kayıtlar AKTARILIYOR.";
inline constexpr const char* NoRecords = " Aktarılacak Kayıt YOK.";
inline constexpr const char* Clearing = " Kayıtlar SİLİNİYOR.";
inline constexpr const char* Copied = " Kayıtlar AKTARILDI.";
inline constexpr const char* NoConnection = " Bağlantı YOK.";
inline constexpr const char* ClockSet = " Saat & Tarih Ayarlandı.";
} // namespace fkstatus

} // namespace yoklama
