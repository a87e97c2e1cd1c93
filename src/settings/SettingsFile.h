#pragma once

#include "settings/TReader.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

namespace yoklama {
namespace platform {
class DataProtection;
}

// Upper bound of the terminal count a settings file may ask for; far above any
// real site, low enough that a damaged count cannot exhaust memory.
inline constexpr int MaxTerminals = 10000;

// Refusal of a terminal beyond MaxTerminals, naming the limit.
QString terminalLimitMessage();

// A terminal's password as the settings file stores it. A save writes the stored
// text back unchanged while it still stands for the terminal's password: always when
// it could not be read back (another user, a lost or refused key must not destroy the
// real password), and when it reads as the password the terminal has now (no
// needless rewrite). Dropping it, as a password typed anew does, lets the save
// protect the terminal's password afresh.
struct StoredPassword {
    std::string text;         // protected text from the file; empty: nothing to keep
    std::optional<int> value; // what the text reads as; nothing: it could not be read

    bool operator==(const StoredPassword&) const = default;
};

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
    // passwords[i] belongs to readers[i]; missing entries keep nothing.
    std::vector<StoredPassword> passwords;
};

// What a warning about the settings file is about, so that the window can title
// and group the warnings without reading their texts.
enum class SettingsWarningKind {
    Password,    // one terminal's stored password could not be read back
    PasswordKey, // the key that protects the passwords could not be used
    Damage,      // the file was not read as written (one of LoadedSettings::damage)
    Changed,     // a save found the file changed on disk since it was read, and wrote nothing
    NotSaved,    // what follows from Damage or Changed: the window will not write the file
};

struct SettingsWarning {
    SettingsWarningKind kind;
    QString text;

    bool operator==(const SettingsWarning&) const = default;
};
using SettingsWarnings = QList<SettingsWarning>;

struct LoadedSettings {
    SettingsValues values;
    // Terminals whose section gives an address: a file without any lists no
    // terminal, whatever the defaults put in the table.
    int listedTerminals = 0;
    // Per table entry: whether its section gives an address (the others stand
    // at the default one, which no command given one terminal is to reach).
    std::vector<bool> listed;
    // One warning per terminal whose stored password could not be read back (the
    // password then loads as 0 and its stored text is kept), one for a key file
    // that was refused, and each of damage below.
    SettingsWarnings warnings;
    // What shows the file was not read as written: a file that exists and
    // cannot be read (it reads as empty), a NUL byte before its end
    // (the reader stops there, so terminals after it load as defaults), an
    // output folder or file name cut at the length limit (the lines would go to
    // another file), a "[READERS] count" that cannot be taken as written (not a
    // number, above MaxTerminals, naming a READER_n section the file lacks, or
    // missing or negative while READER_2 exists: terminals would be dropped or
    // invented). The window shows these as warnings and never writes the file; a
    // scheduled run refuses the file.
    QStringList damage;
    // What the file was when read (platform::ProfileFile::fingerprint), for a save
    // that must not write over a file changed since.
    std::string fingerprint;
};

// Reads the settings file; a missing or unreadable file, section or key gives the
// defaults (folders default to exeFolder, which ends with a separator).
LoadedSettings readSettingsFile(const QString& file, const QString& exeFolder,
                                platform::DataProtection& protection);

// Writes every key the system owns into the file, keeping all other sections and
// keys (READER_ sections above the count, "desen", anything added by hand). The file
// on disk is replaced whole or not at all; throws IoError naming the file, or
// SettingsError for more than MaxTerminals terminals. With loadedFingerprint, a
// file that is no longer the one read then (changed, replaced, created or removed
// since) is left as it is: throws SettingsFileChanged naming the file. Returns the
// fingerprint of the file as written, the one to compare at the next save.
std::string writeSettingsFile(const QString& file, const SettingsValues& values,
                              platform::DataProtection& protection,
                              const std::optional<std::string>& loadedFingerprint = std::nullopt);

// The settings file of an executable: its path with the extension replaced by ".ini".
QString settingsFileFor(const QString& executablePath);

// Where the window's settings file is, and the folder its record files go to
// while the settings name none.
struct SettingsPlace {
    QString file;
    QString folder; // no trailing separator
    // Why the settings stay in the old place although a user folder was given
    // (their copy there failed), for the user to be told; empty otherwise.
    QString notice;
};

// Without a user folder: settingsFileFor(executablePath), the record files
// beside the executable. With one (where an installed program's folder is not
// its users' to write): "<userFolder>/<base name>.ini", the record files in
// userFolder. A settings file in the old place, beside the executable, that the
// user folder lacks is copied there once, whole or not at all and never over a
// file that appeared meanwhile; record folders it left to the default are
// written into the copy as the old place's folder, so that the records go on
// where they went. When the copy fails, the old place serves as before and
// notice says why.
SettingsPlace settingsPlaceFor(const QString& executablePath, const QString& userFolder);

} // namespace yoklama
