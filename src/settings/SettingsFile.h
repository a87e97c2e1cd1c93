#pragma once

#include "settings/TReader.h"

#include <QString>
#include <QStringList>

namespace yoklama {
namespace platform {
class DataProtection;
}

// Upper bound of the terminal count a settings file may ask for; far above any
// real site, low enough that a damaged count cannot exhaust memory.
inline constexpr int MaxTerminals = 10000;

// Every persistent setting, as the window's controls hold them.
struct SettingsValues {
    QString path;        // OUTPUT/path: data folder
    QString pathFile;    // OUTPUT/pathFile: data file name
    QString backup;      // OUTPUT/backup: backup folder
    QString backupFile;  // OUTPUT/backupFile
    bool scSil = false;  // OUTPUT/scSil: delete after collecting
    int desen = 1;       // OUTPUT/desen: read, never written
    QString csvFile;     // INPUT/csvFile
    QString txtFile;     // INPUT/txtFile
    QString csvFilePath; // INPUT/csvFilePath
    TerminalTable readers;
};

struct LoadedSettings {
    SettingsValues values;
    // One text per terminal whose stored password could not be read back; the
    // password then loads as 0.
    QStringList warnings;
};

// Reads the settings file; a missing or unreadable file, section or key gives the
// defaults (folders default to exeFolder, which ends with a separator).
LoadedSettings readSettingsFile(const QString& file, const QString& exeFolder,
                                platform::DataProtection& protection);

// Writes every key the system owns into the file, keeping all other sections and
// keys (READER_ sections above the count, "desen", anything added by hand). The file
// on disk is replaced whole or not at all; throws IoError naming the file.
void writeSettingsFile(const QString& file, const SettingsValues& values,
                       platform::DataProtection& protection);

// The settings file of an executable: its path with the extension replaced by ".ini".
QString settingsFileFor(const QString& executablePath);

} // namespace yoklama
