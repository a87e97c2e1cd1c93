#include "convert/Conversion.h"

#include "collect/CommandHost.h"
#include "collect/RecordSink.h"
#include "convert/ConversionLines.h"
#include "convert/VariantText.h"
#include "platform/Dispatch.h"
#include "platform/Errors.h"

#include <QFileInfo>
#include <array>
#include <exception>

namespace yoklama {
namespace {

using platform::AutomationObject;
using platform::OleVariant;

bool fileExists(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isFile();
}

OleVariant call(AutomationObject& object, std::string_view member, std::span<OleVariant> args = {}) {
    return object.call(member, args);
}

// The object a member gave, or DispatchError naming the member.
std::shared_ptr<AutomationObject> objectOf(const OleVariant& v, std::string_view member) {
    if (auto o = v.get<std::shared_ptr<AutomationObject>>(); o != nullptr && *o)
        return *o;
    throw DispatchError(std::string(member) + " bir nesne vermedi");
}

std::shared_ptr<AutomationObject> member(AutomationObject& object, std::string_view name,
                                         std::span<OleVariant> args = {}) {
    return objectOf(call(object, name, args), name);
}

// Raises an error of the caught kind with the context in front of its message.
[[noreturn]] void rethrowWithContext(const QString& context) {
    const auto text = [&](const std::exception& e) { return context.toStdString() + e.what(); };
    try {
        throw;
    } catch (const ConversionError& e) {
        throw ConversionError(text(e));
    } catch (const IoError& e) {
        throw IoError(text(e));
    } catch (const DispatchError& e) {
        throw DispatchError(text(e));
    } catch (const std::exception& e) {
        throw Error(text(e));
    }
}

// Reads a sheet's rows 2 to rowCount, four cells each, and writes their lines.
class SheetRows {
public:
    SheetRows(AutomationObject& sheet, const QString& path, const platform::RegionalSettings& regional)
        : m_sheet(sheet), m_path(path), m_regional(regional) {}

    void convert(std::int32_t rowCount, RecordSink& sink) {
        for (std::int32_t r = 2; r <= rowCount; ++r) {
            const std::int32_t terminal = integerCell(r, 2);
            const std::int32_t person = integerCell(r, 3);
            const std::int32_t third = integerCell(r, 2);
            const OleVariant when = cell(r, 9);
            std::string whenText;
            try {
                whenText = variantText(when, m_regional);
            } catch (...) {
                rethrowWithContext(where(r, 9));
            }
            sink.Write(RecordLineSheet(terminal, person, third, whenText));
        }
    }

private:
    QString where(std::int32_t r, std::int32_t c) const {
        return QStringLiteral("%1 dönüştürülemedi: satır %2, sütun %3: ").arg(m_path).arg(r).arg(c);
    }

    OleVariant cell(std::int32_t r, std::int32_t c) {
        std::array<OleVariant, 2> args{OleVariant(r), OleVariant(c)};
        try {
            return call(m_sheet, "cells", args);
        } catch (...) {
            rethrowWithContext(where(r, c));
        }
    }

    std::int32_t integerCell(std::int32_t r, std::int32_t c) {
        const OleVariant v = cell(r, c);
        try {
            return textToInt32(variantText(v, m_regional));
        } catch (...) {
            rethrowWithContext(where(r, c));
        }
    }

    AutomationObject& m_sheet;
    const QString& m_path;
    const platform::RegionalSettings& m_regional;
};

} // namespace

void convertSpreadsheet(CommandHost& host, platform::AutomationFactory& automation, const QString& path) {
    std::shared_ptr<AutomationObject> application;
    try {
        application = automation.createAutomation(SpreadsheetProgId);
    } catch (const std::exception&) {
        host.warningBox(QString::fromUtf8(NoSpreadsheetCaption), QString::fromUtf8(NoSpreadsheetText));
        return;
    }
    if (!application) {
        host.warningBox(QString::fromUtf8(NoSpreadsheetCaption), QString::fromUtf8(NoSpreadsheetText));
        return;
    }

    // The application is told to quit on every path, before the files close,
    // and released when this ends: nothing of it outlives the conversion.
    bool quitAsked = false;
    const auto quit = [&] {
        quitAsked = true;
        call(*application, "quit");
    };
    RecordSink sink(host);
    try {
        std::shared_ptr<AutomationObject> workbook;
        try {
            // The path goes to the application as data, nothing else.
            std::array<OleVariant, 1> pathArg{textVariant(path.toStdString())};
            workbook = member(*member(*application, "WorkBooks"), "Open", pathArg);
        } catch (...) {
            rethrowWithContext(QStringLiteral("%1 açılamadı: ").arg(path));
        }
        std::shared_ptr<AutomationObject> sheet;
        try {
            std::array<OleVariant, 1> first{OleVariant(std::int32_t{1})};
            sheet = member(*workbook, "worksheets", first);
        } catch (...) {
            rethrowWithContext(QStringLiteral("%1 dönüştürülemedi: ").arg(path));
        }

        sink.Open();
        host.clearLog();

        std::int32_t rowCount = 0;
        try {
            rowCount = platform::toInt32(call(*member(*member(*sheet, "UsedRange"), "rows"), "count"));
        } catch (...) {
            rethrowWithContext(QStringLiteral("%1 dönüştürülemedi: ").arg(path));
        }
        SheetRows(*sheet, path, host.regionalSettings()).convert(rowCount, sink);

        quit();
        sink.Close();
    } catch (...) {
        if (!quitAsked) {
            try {
                quit();
            } catch (...) {
                // The conversion's own failure is the one to report.
            }
        }
        sink.Abandon();
        throw;
    }
}

void convertTextFile(CommandHost& host, const QString& path, const InputLimits& limits) {
    const TextInput input(path, limits);
    RecordSink sink(host);
    sink.Open();
    host.clearLog();
    const auto& lines = input.lines();
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const TabFields f = splitTabLine(lines[i]);
        sink.Write(RecordLineTab(f.terminal, f.person, f.dateTime));
    }
    sink.Close();
}

void runConversion(CommandHost& host, platform::AutomationFactory& automation, const ConversionInputs& inputs,
                   const InputLimits& limits) {
    if (fileExists(inputs.sheetFile))
        convertSpreadsheet(host, automation, inputs.sheetFile);
    if (fileExists(inputs.textFile))
        convertTextFile(host, inputs.textFile, limits);
}

} // namespace yoklama
