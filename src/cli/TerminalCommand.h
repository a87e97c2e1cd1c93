#pragma once

#include "cli/Command.h"

namespace yoklama {
class TerminalRun;
class TerminalWorkers;

namespace cli {

// A command that walks the terminals of the table: a status line for each, the
// summary, and the exit code from how they ended. An error that stops the walk
// ends it with 3.
class TerminalCommand : public Command {
public:
    int run(ConsoleHost& host, const CommandContext& context) final;

protected:
    // The window's run this command is; with workers, up to their jobs
    // terminals at once.
    virtual void runSequence(TerminalRun& run, TerminalWorkers* workers) = 0;
    // What the message of a walk that an error stopped calls it.
    virtual const char* stoppedName() const { return "komut"; }
};

// collect: the transfer of every terminal's records ("Kayıtları Aktar").
class CollectCommand final : public TerminalCommand {
public:
    static const CommandSpec& spec();

protected:
    void runSequence(TerminalRun& run, TerminalWorkers* workers) override;
    const char* stoppedName() const override { return "aktarım"; }
};

// clock: every terminal's clock set to the computer's ("Saat & Tarih Ayarla").
class ClockCommand final : public TerminalCommand {
public:
    static const CommandSpec& spec();

protected:
    void runSequence(TerminalRun& run, TerminalWorkers* workers) override;
};

// door: the door of every terminal that has one opened ("Kapıyı Aç").
class DoorCommand final : public TerminalCommand {
public:
    static const CommandSpec& spec();

protected:
    void runSequence(TerminalRun& run, TerminalWorkers* workers) override;
};

} // namespace cli
} // namespace yoklama
