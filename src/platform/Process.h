#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace yoklama::platform {

// A write beyond the process's file size limit fails with its error instead of
// ending the process, so the failure is reported and the file cut back.
void reportFileSizeLimitAsError();

// A write to a pipe whose reader has gone fails with its error instead of
// ending the process.
void reportBrokenPipeAsError();

// The program's messages are UTF-8. Where standard output or standard error is
// a console that shows another code page (a Windows console shows the OEM one),
// the console is told to show UTF-8 for as long as the process runs, so that
// Turkish letters arrive whole; files and pipes get the same bytes as before.
void showUtf8OnConsole();

// Whether a stream is a terminal an operator watches (a console), not a file,
// a pipe or a device: a line redrawn in place belongs only there.
bool isTerminal(std::FILE* stream);

// The system's own error texts (a refused connection, a full disk) that end up
// in a reason stand inside a Turkish sentence, so they are the system's Turkish
// ones where it has them, whatever language the environment asks for; without
// them they stay as they are. Only the messages' language changes: dates,
// numbers and the character set keep following the environment. Call after
// the application object is built, which sets the locale from the environment.
void showSystemMessagesInTurkish();

// What asked the run to stop (the signal number onStopRequest's handler got),
// as the messages name it: the signal where the system has signals, what the
// operator or the system did on Windows (Ctrl+C, a console window closed, a
// logoff, a shutdown). stopRequestsText() names them all, for the help.
const char* stopRequestName(int signal);
const char* stopRequestsText();

// Calls handler(signal number) when the operator or the system asks the process
// to end (interrupt, terminate, hang-up). The handler may only record the
// request; the work stops at its next safe point.
void onStopRequest(void (*handler)(int));

// Where the programs keep the settings of the user who runs them when that is
// not beside the programs: on Windows a "Yoklama" folder in the user's
// application-data folder (an installed program sits where its users may not
// write, and the passwords in the settings are protected for that user
// anyway). Empty where the settings stay beside the program (this Linux
// build), and when the system names no such folder. UTF-8, no trailing
// separator.
std::string userSettingsFolder();

// Asks the system's shell to open a link target as its file browser opens it
// ("open" on "explorer.exe" on Windows, shown normally); the shell's answer is
// not waited for. False where this system has no such shell: the caller opens
// the target its own way.
bool openWithFileBrowser(const std::string& target);

// This process's number, as the system shows it.
std::int64_t currentProcessId();

// Whether a process with that number runs on this computer now: a run that
// left a record behind and has gone is told apart from one still at work.
bool processRunning(std::int64_t pid);

// When the process with that number started, as a text that tells it apart
// from any other process that had or will have the number (after a restart
// too); empty when the system does not say. A number taken over by another
// program then no longer passes for the run that held it.
std::string processStartMark(std::int64_t pid);

} // namespace yoklama::platform
