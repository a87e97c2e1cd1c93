#pragma once

#include "convert/TextInput.h"

#include <cstddef>

#include <QString>

namespace yoklama {
class TerminalRun;
namespace platform {
class AutomationFactory;
}

// The two inputs of a conversion, as the window holds them.
struct ConversionInputs {
    QString sheetFile; // edCsvDosyasi
    QString textFile;  // edTxtDosyasi
};

// The message box shown when the spreadsheet application cannot be created.
inline constexpr const char* NoSpreadsheetCaption = "Bilgisayarınızda EXCEL Bulunamadı.";
inline constexpr const char* NoSpreadsheetText =
    "Bu işlemi gerçekleştirebilmek için bilgisayarınızda EXCEL Kurulu olmalıdır.";

// The spreadsheet application's ProgID.
inline constexpr const char* SpreadsheetProgId = "Excel.Application";

// What became of one input.
struct ConversionStep {
    enum Outcome {
        NotPresent,    // no such file: skipped, as asked
        Converted,     // every line written
        NoSpreadsheet, // the spreadsheet application could not be created
        Failed,        // ended by an error; lines tells how many were written
        NotRun,        // present, but an error before it ended the conversion
    };
    Outcome outcome = NotPresent;
    std::size_t lines = 0; // in both files
};
struct ConversionResult {
    ConversionStep sheet;
    ConversionStep text;
};

// Converts the spreadsheet file and then the text file, each only when it
// exists, into lines of the data and backup files (langSbCsvDenDonusturClick).
// A failure raises an Error whose message names the input file (and the row
// and column of a bad cell) and how many of its lines reached both files; it
// ends the whole conversion, and every line written before it stays in both
// files. Lines are handed to the system in blocks: the input stays where it
// is, and no peer counts them as delivered. While a long input is converted
// the host gets to pump its messages, and a stop it asks for ends the
// conversion between two lines. result tells, also after a failure, what each
// input came to.
void runConversion(TerminalRun& host, platform::AutomationFactory& automation, const ConversionInputs& inputs,
                   ConversionResult& result, const InputLimits& limits = {});
ConversionResult runConversion(TerminalRun& host, platform::AutomationFactory& automation,
                               const ConversionInputs& inputs, const InputLimits& limits = {});

// The spreadsheet step alone: the first worksheet's rows from 2 to the used
// range's last row, through the automation object "Excel.Application".
void convertSpreadsheet(TerminalRun& host, platform::AutomationFactory& automation, const QString& path,
                        ConversionStep& step);

// The text step alone: every line after the first.
void convertTextFile(TerminalRun& host, const QString& path, ConversionStep& step,
                     const InputLimits& limits = {});

} // namespace yoklama
