#pragma once

#include "convert/TextInput.h"

#include <QString>

namespace yoklama {
class CommandHost;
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

// Converts the spreadsheet file and then the text file, each only when it
// exists, into lines of the data and backup files (langSbCsvDenDonusturClick).
// A failure raises an Error whose message names the input file (and the row
// and column of a bad cell); it ends the whole conversion, and every line
// written before it stays in both files.
void runConversion(CommandHost& host, platform::AutomationFactory& automation, const ConversionInputs& inputs,
                   const InputLimits& limits = {});

// The spreadsheet step alone: the first worksheet's rows 2 to the used range's
// row count, through the automation object "Excel.Application".
void convertSpreadsheet(CommandHost& host, platform::AutomationFactory& automation, const QString& path);

// The text step alone: every line after the first.
void convertTextFile(CommandHost& host, const QString& path, const InputLimits& limits = {});

} // namespace yoklama
