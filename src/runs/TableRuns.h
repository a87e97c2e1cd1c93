#pragma once

namespace yoklama {
class TerminalRun;
class EnrolPanel;
class TerminalWorkers;

// The transfer run: every terminal of the table, in order, through its model's
// collection; terminals without one keep their status. A data or backup path
// that names an existing file that is no regular file (a device, a FIFO, a
// folder) raises IoError naming it before any terminal is reached. With
// workers of more than one job, up to that many terminals are collected at
// once into the run's shared record files (TerminalWorkers).
void runTransfer(TerminalRun& host, TerminalWorkers* workers = nullptr);

// Sets the clock of every terminal, in table order, with the current row
// following; a Nideka terminal gets the M1 sequence and then its own.
void runSetClock(TerminalRun& host, TerminalWorkers* workers = nullptr);

// Opens the door of every terminal whose model has a door sequence, in table
// order, with the current row following; other terminals keep their status.
void runOpenDoor(TerminalRun& host, TerminalWorkers* workers = nullptr);

// Deletes the administrators of the terminal in the given grid row (row 0, the
// header, stands for the first terminal), when its model offers that; no
// question is asked.
void runDeleteAdministrators(TerminalRun& host, int currentGridRow);

// Reads the template of the terminal in the given grid row into the panel's
// memo, or writes the memo to it, when its model offers enrolment; otherwise
// nothing happens.
void runReadEnrolData(TerminalRun& host, EnrolPanel& panel, int currentGridRow);
void runWriteEnrolData(TerminalRun& host, EnrolPanel& panel, int currentGridRow);

} // namespace yoklama
