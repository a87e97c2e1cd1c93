#pragma once

#include "collect/RecordLine.h"
#include "settings/TReader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class QString;

namespace yoklama {
class TerminalRun;

// What it takes to put a terminal back into operation after a command, and to
// say why that failed.
class ReenableSteps {
public:
    virtual ~ReenableSteps() = default;
    // Puts the terminal back into operation over the current connection.
    virtual bool enableDevice() = 0;
    // Whether the step that takes the terminal out of operation was called: the
    // terminal may then be disabled until it is enabled again.
    virtual bool disableTried() const = 0;
    // The step that failed last, named for the operator, with the control's own
    // text of the failure where it gives one.
    virtual std::string failure() const = 0;
    // Closes the connection, opens it again and puts the terminal back into
    // operation: for a terminal left disabled by a connection that is gone.
    virtual bool reconnectAndEnable() = 0;
};

// The device-specific steps a control driver supplies to the collection frame.
class FrameSteps : public ReenableSteps {
public:
    // Frees any control the steps hold and creates a fresh one.
    virtual void create() = 0;
    // The chained connection steps, the last of which reads the record count.
    virtual bool connectionSteps(std::int32_t& count) = 0;
    // Whether the connection itself was opened.
    virtual bool connected() const = 0;
    // The control's own text of its last call when that call failed on its side
    // (empty otherwise, and always for a control that gives none): a read next
    // that ended the read may have failed to tell the terminal so.
    virtual std::string controlText() const = 0;
    virtual bool beginReadNew() = 0;
    virtual bool readNextNew() = 0;
    virtual bool beginReadAll() = 0;
    virtual bool readNextAll() = 0;
    // Formats the record last read in the model's layout; returns the length.
    virtual std::size_t formatRecord(char* out) = 0;
    virtual bool clearRecords() = 0;
    virtual bool hasInstance() const = 0;
    // Disconnects and frees the control.
    virtual void disconnectAndFree() = 0;

    // Where the models differ.
    // How often the window may process its messages just before the read
    // begins, beyond the once after the connection steps: M1 and Nideka
    // twice, M2 and Quorvex once. The points are where the original
    // sequences let the window through; its repaints, and what a click made
    // meanwhile can reach, follow them, so they are kept per model.
    virtual int pumpsBeforeReading() const = 0;
    // Whether a read whose first fetch delivers nothing puts the terminal
    // back into operation at once, before the status step (M2 and Quorvex
    // do, and once more after "Ok."; M1 and Nideka leave it to the status
    // step alone). Either way the terminal ends enabled; the calls a
    // terminal sees differ, and the tests hold each model to its own.
    virtual bool enableWhenNoFirstRecord() const = 0;
    // Quorvex: the all-records box reads (and clears) even with a count of 0.
    virtual bool allRecordsForcesRead() const { return false; }
};

// Collects one terminal through the control frame: connect, read, write the
// record files, clear on success, status "Ok." or "Fail.", disconnect.
void runControlFrame(TerminalRun& host, int index, FrameSteps& steps);

// Puts the terminal back into operation over a control and a connection of
// its own, and frees them: for a terminal a run that has gone left out of
// operation. True when the terminal took it.
bool enableOnly(FrameSteps& steps);

// "Terminal : <IP>:<Port>, Hata : <message>".
std::string errorLine(const QString& ip, int port, std::string_view message);
// A line of the log that tells what was done beside a command's own steps and
// is no failure: "Terminal : %s:%d, %s".
std::string noticeLine(const QString& ip, int port, std::string_view message);

// Puts a terminal whose collection or command has ended back into operation.
// When the enable step fails on a terminal that may have been disabled, the
// connection is opened once more for it; when that fails too, the text that
// says the terminal may still be disabled is returned (empty otherwise), for
// the status detail. Nothing is logged: the log panel belongs to the
// collection. Exceptions of the first enable step reach the caller unless
// caught is set; a caught one is reported the same way, without a new
// connection.
std::string enableAfterwards(ReenableSteps& steps, bool caught = false);

// The same at the end of a collection, which also adds the text to the log
// panel as an error line of the terminal.
std::string enableAfterCollection(TerminalRun& host, const TReader& r, ReenableSteps& steps,
                                  bool caught = false);

} // namespace yoklama
