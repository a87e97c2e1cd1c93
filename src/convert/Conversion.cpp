#include "convert/Conversion.h"

#include "collect/RecordSink.h"
#include "convert/ConversionLines.h"
#include "convert/VariantText.h"
#include "host/TerminalRun.h"
#include "platform/Dispatch.h"
#include "platform/Errors.h"
#include "platform/SharedFile.h"
#include "qtpath/QtPath.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <array>
#include <exception>
#include <filesystem>
#include <limits>
#include <utility>

namespace yoklama {
namespace {

using platform::AutomationObject;
using platform::InvokeKind;
using platform::OleVariant;

bool fileExists(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// The refusal below, told apart from the other conversion errors: it ends
// only its own input.
class InputIsOutput : public ConversionError {
public:
    using ConversionError::ConversionError;
};

// An input that is the data or the backup file itself (by any name: a link,
// another path) would be read back into them, its records coming again as
// other lines. ConversionError naming both, before anything is opened. A record
// file that is no regular file (a device, a FIFO, a folder) would swallow or
// refuse the lines: IoError naming it, before the input is read or the
// spreadsheet application started (opening checks again).
void refuseOutputAsInput(const TerminalRun& host, const QString& input) {
    const std::pair<QString, QString> outputs[] = {
        {host.dataFolder() + host.dataFileName(), QStringLiteral("veri dosyası")},
        {host.backupFolder() + host.backupFileName(), QStringLiteral("yedek dosyası")},
    };
    for (const auto& [output, role] : outputs) {
        if (const std::string why = platform::SharedAppendFile::refusal(toPath(output)); !why.empty())
            throw IoError(
                QStringLiteral("%1 dönüştürülemedi: %2 %3: ").arg(input, role, output).toStdString() + why);
        std::error_code ec;
        if (std::filesystem::equivalent(toPath(input), toPath(output), ec))
            throw InputIsOutput(QStringLiteral("%1 dönüştürülemedi: bu dosya %2 (%3)")
                                    .arg(input, role, output)
                                    .toStdString());
    }
}

// What opening the record files mended at their ends (a conversion or a
// collection cut short before), shown to the operator before any line.
void reportRepair(TerminalRun& host, const RecordSink& sink) {
    if (!sink.repairNote().empty())
        host.warningBox(QStringLiteral("Kayıt dosyaları onarıldı"),
                        QString::fromStdString(sink.repairNote()));
}

OleVariant call(AutomationObject& object, std::string_view member, InvokeKind kind,
                std::span<OleVariant> args = {}) {
    return object.call(member, kind, args);
}

// The object a member gave, or DispatchError naming the member.
std::shared_ptr<AutomationObject> objectOf(const OleVariant& v, std::string_view member) {
    if (auto o = v.get<std::shared_ptr<AutomationObject>>(); o != nullptr && *o)
        return *o;
    throw DispatchError(std::string(member) + " bir nesne vermedi");
}

std::shared_ptr<AutomationObject> member(AutomationObject& object, std::string_view name, InvokeKind kind,
                                         std::span<OleVariant> args = {}) {
    return objectOf(call(object, name, kind, args), name);
}

// Raises an error of the caught kind with the context in front of its message
// and the note behind it.
[[noreturn]] void rethrowWithContext(const QString& context, const QString& note = {}) {
    const auto text = [&](const std::exception& e) {
        return context.toStdString() + e.what() + note.toStdString();
    };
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

// What the operator sees while a long input is converted: the window gets to
// repaint its log every so often, and a stop asked for ends the input between
// two lines.
class Progress {
public:
    // A stop asked for before the first line (while a large workbook opened)
    // ends the input with nothing written.
    Progress(TerminalRun& host, const QString& path) : m_host(host), m_path(path) {
        m_clock.start();
        if (m_host.stopRequested())
            stopped();
    }

    void tick(RecordSink& sink) {
        if ((++m_lines % LinesPerLook) != 0)
            return;
        if (m_clock.elapsed() >= 100) {
            m_clock.restart();
            sink.flush();
            m_host.pumpMessages();
        }
        if (m_host.stopRequested()) {
            sink.flush();
            stopped();
        }
    }

    static constexpr unsigned LinesPerLook = 256;

private:
    [[noreturn]] void stopped() const {
        throw Error(QStringLiteral("%1 dönüştürülemedi: dönüştürme durduruldu").arg(m_path).toStdString());
    }

    TerminalRun& m_host;
    const QString& m_path;
    QElapsedTimer m_clock;
    unsigned m_lines = 0;
};

// After a failure: what was gathered goes to the files, which are then closed
// (the failure stays the one reported). The note says how many lines of the
// input are in both files.
QString keepWhatWasWritten(RecordSink& sink, const QString& input) {
    try {
        sink.flush();
    } catch (...) {
        // The write failure behind this is the one to report, or was.
    }
    sink.abandon();
    return QStringLiteral(" (%1 dosyasından %2 satır veri ve yedek dosyalarına yazıldı)")
        .arg(input)
        .arg(sink.linesWritten());
}

// Reads a sheet's rows, four cells each, and writes their lines.
class SheetRows {
public:
    SheetRows(AutomationObject& sheet, const QString& path, const platform::RegionalSettings& regional)
        : m_sheet(sheet), m_path(path), m_regional(regional) {}

    void convert(std::int32_t lastRow, RecordSink& sink, Progress& progress) {
        for (std::int32_t r = 2; r <= lastRow; ++r) {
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
            // A line end inside the text would make two lines of one record.
            if (whenText.find_first_of("\r\n") != std::string::npos)
                throw ConversionError(where(r, 9).toStdString() + "metin bir satır sonu içeriyor");
            formatRecordLineSheet(m_line, terminal, person, third, whenText);
            sink.writeBuffered(m_line);
            progress.tick(sink);
        }
    }

private:
    QString where(std::int32_t r, std::int32_t c) const {
        return QStringLiteral("%1 dönüştürülemedi: satır %2, sütun %3: ").arg(m_path).arg(r).arg(c);
    }

    OleVariant cell(std::int32_t r, std::int32_t c) {
        std::array<OleVariant, 2> args{OleVariant(r), OleVariant(c)};
        try {
            return call(m_sheet, "cells", InvokeKind::PropertyGet, args);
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
    std::string m_line; // reused for every row
};

// The last sheet row of the used range: its first row plus its row count less
// one. A range that starts below row 1 still ends where its last row is.
std::int32_t lastUsedRow(AutomationObject& sheet) {
    constexpr auto either = InvokeKind::MethodOrPropertyGet;
    const auto range = member(sheet, "UsedRange", either);
    const std::int64_t first = platform::toInt32(call(*range, "Row", either));
    const std::int64_t count = platform::toInt32(call(*member(*range, "rows", either), "count", either));
    if (count <= 0)
        return 0;
    if (first < 1)
        throw DispatchError("kullanılan alanın ilk satırı " + std::to_string(first));
    return static_cast<std::int32_t>(
        std::min<std::int64_t>(first + count - 1, std::numeric_limits<std::int32_t>::max()));
}

} // namespace

void convertSpreadsheet(TerminalRun& host, platform::AutomationFactory& automation, const QString& path,
                        ConversionStep& step) {
    step = ConversionStep{ConversionStep::Failed, 0};
    refuseOutputAsInput(host, path);
    std::shared_ptr<AutomationObject> application;
    try {
        application = automation.createAutomation(SpreadsheetProgId);
    } catch (const std::exception&) {
        application.reset();
    }
    if (!application) {
        step.outcome = ConversionStep::NoSpreadsheet;
        host.warningBox(QString::fromUtf8(NoSpreadsheetCaption), QString::fromUtf8(NoSpreadsheetText));
        return;
    }

    // The application is told to quit on every path, before the files close,
    // and released when this ends: nothing of it outlives the conversion.
    bool quitAsked = false;
    const auto quit = [&] {
        quitAsked = true;
        call(*application, "quit", InvokeKind::Method);
    };
    RecordSink sink(host);
    try {
        std::shared_ptr<AutomationObject> workbook;
        try {
            // The path goes to the application as data, nothing else.
            std::array<OleVariant, 1> pathArg{textVariant(path.toStdString())};
            workbook = member(*member(*application, "WorkBooks", InvokeKind::MethodOrPropertyGet), "Open",
                              InvokeKind::Method, pathArg);
        } catch (...) {
            rethrowWithContext(QStringLiteral("%1 açılamadı: ").arg(path));
        }
        std::shared_ptr<AutomationObject> sheet;
        try {
            std::array<OleVariant, 1> first{OleVariant(std::int32_t{1})};
            sheet = member(*workbook, "worksheets", InvokeKind::PropertyGet, first);
        } catch (...) {
            rethrowWithContext(QStringLiteral("%1 dönüştürülemedi: ").arg(path));
        }

        sink.Open();
        host.clearLog();
        reportRepair(host, sink);

        std::int32_t lastRow = 0;
        try {
            lastRow = lastUsedRow(*sheet);
        } catch (...) {
            rethrowWithContext(QStringLiteral("%1 dönüştürülemedi: ").arg(path));
        }
        Progress progress(host, path);
        SheetRows(*sheet, path, host.regionalSettings()).convert(lastRow, sink, progress);
        sink.flush();

        quit();
        sink.Close();
        step = ConversionStep{ConversionStep::Converted, sink.linesWritten()};
    } catch (...) {
        if (!quitAsked) {
            try {
                quit();
            } catch (...) {
                // The conversion's own failure is the one to report.
            }
        }
        if (!sink.isOpen()) {
            step.lines = sink.linesWritten();
            throw;
        }
        const QString note = keepWhatWasWritten(sink, path);
        step.lines = sink.linesWritten();
        rethrowWithContext({}, note);
    }
}

void convertTextFile(TerminalRun& host, const QString& path, ConversionStep& step,
                     const InputLimits& limits) {
    step = ConversionStep{ConversionStep::Failed, 0};
    refuseOutputAsInput(host, path);
    const TextInput input(path, limits);
    RecordSink sink(host);
    sink.Open();
    host.clearLog();
    reportRepair(host, sink);
    try {
        Progress progress(host, path);
        const auto& lines = input.lines();
        std::string line; // reused for every line
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const TabFields f = splitTabLine(lines[i]);
            formatRecordLineTab(line, f.terminal, f.person, f.dateTime);
            sink.writeBuffered(line);
            progress.tick(sink);
        }
        sink.Close();
    } catch (...) {
        const QString note = keepWhatWasWritten(sink, path);
        step.lines = sink.linesWritten();
        rethrowWithContext({}, note);
    }
    step = ConversionStep{ConversionStep::Converted, sink.linesWritten()};
}

void runConversion(TerminalRun& host, platform::AutomationFactory& automation, const ConversionInputs& inputs,
                   ConversionResult& result, const InputLimits& limits) {
    result = {};
    // A spreadsheet that is one of the record files is refused alone: the text
    // file is still converted, and the refusal is what the conversion reports.
    std::exception_ptr refusedSheet;
    QString refusal;
    if (fileExists(inputs.sheetFile)) {
        try {
            convertSpreadsheet(host, automation, inputs.sheetFile, result.sheet);
        } catch (const InputIsOutput& e) {
            refusedSheet = std::current_exception();
            refusal = QString::fromUtf8(e.what());
        } catch (...) {
            if (fileExists(inputs.textFile))
                result.text.outcome = ConversionStep::NotRun;
            throw;
        }
    }
    // Whether the text file is there is asked only now, after the spreadsheet
    // step, which may have taken a while.
    if (fileExists(inputs.textFile)) {
        try {
            convertTextFile(host, inputs.textFile, result.text, limits);
        } catch (...) {
            if (!refusedSheet)
                throw;
            rethrowWithContext({}, QStringLiteral("; %1").arg(refusal));
        }
    }
    if (refusedSheet)
        std::rethrow_exception(refusedSheet);
}

ConversionResult runConversion(TerminalRun& host, platform::AutomationFactory& automation,
                               const ConversionInputs& inputs, const InputLimits& limits) {
    ConversionResult result;
    runConversion(host, automation, inputs, result, limits);
    return result;
}

} // namespace yoklama
