#pragma once

#include "settings/TReader.h"

#include <QString>

namespace yoklama {

// The settings a run reads, taken once when it starts: an edit in the window
// while it runs changes nothing of it, and every terminal of one run sees the
// same values.
struct RunSettings {
    TerminalTable table;
    bool allRecords = false;    // cbTumKayitlar
    bool newRecords = true;     // cbYeniKayitlar
    bool deleteRecords = false; // cbSil
    QString dataFolder;         // edVeriYolu
    QString dataFileName;       // edVeriDosyasi
    QString backupFolder;       // edYedekYolu
    QString backupFileName;     // edYedekDosyasi
    // The record layout of Quorvex terminals (OUTPUT/desen: 1 six fields, 2
    // ten). Unlike the other settings it has no control in the window: the
    // file's value is kept as it was read and never written back, so a value
    // added by hand survives every save.
    int desen = 1;
};

} // namespace yoklama
