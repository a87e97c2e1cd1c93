#pragma once

#include "platform/Dispatch.h"

#include <array>
#include <span>
#include <string_view>

namespace yoklama {
class TerminalRun;
class EnrolPanel;

// A driver sequence over the terminal at a table index.
using Sequence = void (*)(TerminalRun& host, int index);
// An enrolment sequence: the terminal at a table index and the enrolment panel.
using EnrolSequenceFn = void (*)(TerminalRun& host, EnrolPanel& panel, int index);

// A maker's component that a model's sequences call: a control created by
// class identifier with the methods this program calls of it, or a library
// loaded by file name with the exports it resolves.
struct ProgramComponent {
    std::string_view name;  // "SBXPC", "FKAttend.dll"
    std::string_view clsid; // a control's; empty for a library
    std::span<const platform::DispatchMethod* const> methods;
    std::span<const char* const> exports;
};

// One terminal model: its model string and what its driver offers. An empty
// entry means the model has no such sequence; the commands skip it silently.
struct ModelEntry {
    std::string_view model; // compared exactly, case-sensitively, with the whole TReader::model
    Sequence collectRecords = nullptr;
    Sequence setClock = nullptr;
    Sequence openDoor = nullptr;
    Sequence deleteAdministrators = nullptr;
    EnrolSequenceFn readEnrolData = nullptr;
    EnrolSequenceFn writeEnrolData = nullptr;
    // Whether the read takes the person and finger of the panel's fields; a
    // model without it reads a template of its own choosing.
    bool enrolReadTakesPerson = false;
    // Puts the terminal back into operation and nothing else: before another
    // command reaches a terminal a run that has gone left out of operation.
    bool (*enableTerminal)(TerminalRun& host, int index) = nullptr;
    // The components its sequences call, its own first (the M1 control sets
    // the clocks of other models too); none for a model that calls nothing.
    std::array<const ProgramComponent*, 2> components{};
};

// Every model, in the order the commands compare the model strings and the
// editor's model box lists them. Adding a model is one driver folder (its
// sequences, its model string and its own source list) and one line of this
// table.
std::span<const ModelEntry> modelRegistry();

// The entry of a model string, or null for a model this build does not know.
const ModelEntry* findModel(std::string_view model);

// The clock sequence of a model string: its entry's, and the M1 one for a
// model without its own, an unlisted string and the empty string.
Sequence clockSequenceFor(std::string_view model);

} // namespace yoklama
