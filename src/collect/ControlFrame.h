#pragma once

#include "collect/RecordLine.h"

#include <cstddef>
#include <cstdint>
#include <string>

class QString;

namespace yoklama {
class CommandHost;

// The device-specific steps a control driver supplies to the collection frame.
class FrameSteps {
public:
    virtual ~FrameSteps() = default;

    // Frees what the model's slot holds and creates a fresh control into it.
    virtual void create() = 0;
    // The chained connection steps, the last of which reads the record count.
    virtual bool connectionSteps(std::int32_t& count) = 0;
    // Whether the connection itself was opened.
    virtual bool connected() const = 0;
    virtual bool beginReadNew() = 0;
    virtual bool readNextNew() = 0;
    virtual bool beginReadAll() = 0;
    virtual bool readNextAll() = 0;
    // Formats the record last read in the model's layout; returns the length.
    virtual std::size_t formatRecord(char* out) = 0;
    virtual bool clearRecords() = 0;
    virtual bool enableDevice() = 0;
    virtual bool hasInstance() const = 0;
    // Disconnects, frees the control and empties the slot.
    virtual void disconnectAndFree() = 0;

    // Where the models differ.
    virtual int pumpsBeforeReading() const = 0;
    virtual bool enableWhenNoFirstRecord() const = 0;
    // Quorvex: the all-records box reads (and clears) even with a count of 0.
    virtual bool allRecordsForcesRead() const { return false; }
};

// Collects one terminal through the control frame: connect, read, write the
// record files, clear on success, status "Ok." or "Fail.", disconnect.
void runControlFrame(CommandHost& host, int index, FrameSteps& steps);

// "Terminal : <IP>:<Port>, Hata : <message>".
std::string errorLine(const QString& ip, int port, const char* message);

} // namespace yoklama
