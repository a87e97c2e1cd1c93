#pragma once

#include "host/TerminalResult.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace yoklama {

// Where a run's results are shown: the window's grid and log panel, the
// console, a test's memory. A view is called on its own thread only; a run on
// another thread reaches it through a QueuedView.
class ResultView {
public:
    ResultView() = default;
    virtual ~ResultView();
    ResultView(const ResultView&) = delete;
    ResultView& operator=(const ResultView&) = delete;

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
    // Appends one line of a terminal that tells what a command did beside its
    // own steps and is no failure ("Terminal : <IP>:<Port>, ..."): neither a
    // record nor an error line.
    virtual void logNoticeLine(std::string_view line) = 0;
    // Empties the log panel.
    virtual void clearLog() = 0;
    // A warning message box with an OK button over the window.
    virtual void warningBox(const QString& caption, const QString& text) = 0;
    // Makes grid row (table index + 1) the current row.
    virtual void setCurrentRow(int gridRow) = 0;
    // A point where the run lets the view catch up with what it was told (the
    // window, when the run shares its thread, processes its pending events).
    virtual void pumpMessages() = 0;
    // Lines a terminal's collection put into the data file and into the backup
    // file; they differ when the backup file refused a line the data file kept.
    // Told once per terminal whose files were opened, before its result.
    virtual void setRecordLines(int /*index*/, std::size_t /*dataLines*/, std::size_t /*backupLines*/) {}
    // The number of records the terminal at a table index says it holds, as its
    // connection steps read it before any record; a view may show the
    // collection's progress against it (each record then comes as a logLine).
    // Not told when those steps failed.
    virtual void recordCountRead(int /*index*/, std::int64_t /*count*/) {}
};

// A view that passes everything on to another one, so that a sequence run as
// part of a larger one can have a single call kept back (its result, say)
// while the window or the console still sees the rest as it happens.
class ForwardingView : public ResultView {
public:
    explicit ForwardingView(ResultView& to) : m_to(to) {}

    void setStatus(int index, const QString& text) override { m_to.setStatus(index, text); }
    void reportResult(int index, const TerminalResult& result) override { m_to.reportResult(index, result); }
    void logLine(std::string_view line) override { m_to.logLine(line); }
    void logErrorLine(std::string_view line) override { m_to.logErrorLine(line); }
    void logNoticeLine(std::string_view line) override { m_to.logNoticeLine(line); }
    void clearLog() override { m_to.clearLog(); }
    void warningBox(const QString& caption, const QString& text) override { m_to.warningBox(caption, text); }
    void setCurrentRow(int gridRow) override { m_to.setCurrentRow(gridRow); }
    void pumpMessages() override { m_to.pumpMessages(); }
    void setRecordLines(int index, std::size_t dataLines, std::size_t backupLines) override {
        m_to.setRecordLines(index, dataLines, backupLines);
    }
    void recordCountRead(int index, std::int64_t count) override { m_to.recordCountRead(index, count); }

private:
    ResultView& m_to;
};

} // namespace yoklama
