#pragma once

#include "cli/Command.h"
#include "host/EnrolPanel.h"

#include <optional>
#include <string>
#include <vector>

namespace yoklama::cli {

// The enrolment panel on the command line: the person and finger fields as
// given, the memo held in memory.
class ConsoleEnrolPanel final : public EnrolPanel {
public:
    ConsoleEnrolPanel(std::string person, std::string finger, std::vector<std::string> memo = {})
        : m_person(std::move(person)), m_finger(std::move(finger)), m_memo(std::move(memo)) {}
    std::string personText() const override { return m_person; }
    std::string fingerText() const override { return m_finger; }
    std::vector<std::string> memoLines() const override { return m_memo; }
    void clearMemo() override { m_memo.clear(); }
    void appendMemoLines(const std::vector<std::string>& lines) override {
        m_memo.insert(m_memo.end(), lines.begin(), lines.end());
    }

private:
    std::string m_person, m_finger;
    std::vector<std::string> m_memo;
};

// enrol read / enrol write: the panel's "Oku" and "Yaz" on the one terminal
// --terminal names, the memo a file (standard output or input without one).
// 0 done, 1 the terminal failed (the reason on standard error) or a warning
// (lines that were no number were sent as 0), 2 a template to write that
// cannot be read or holds no number (nothing sent), 3 an error stopped it or
// the template read could not be written (the old file stays whole), 4 a stop
// signal came before the terminal was reached.
class EnrolCommand final : public Command {
public:
    enum class Action { Read, Write };
    static const CommandSpec& spec(Action action);
    explicit EnrolCommand(Action action) : m_action(action) {}
    int run(ConsoleHost& host, const CommandContext& context) override;

private:
    // The write's template, read whole before the terminal is reached; an exit
    // code when it is refused or a stop came while it was read.
    std::optional<int> takeTemplate(ConsoleHost& host, const CommandContext& context,
                                    const QJsonObject& templ, std::vector<std::string>& source);
    int finishWrite(ConsoleHost& host, const CommandContext& context, int code, bool failed,
                    const std::vector<std::string>& source, QJsonObject templ);
    int finishRead(ConsoleHost& host, const CommandContext& context, int code, bool failed,
                   const std::vector<std::string>& lines, QJsonObject templ);
    // The terminal's status line, unless the output is for a program.
    void say(const ConsoleHost& host, const CommandContext& context, const std::string& text) const;
    int finish(ConsoleHost& host, const CommandContext& context, int code, const QJsonObject& templ,
               const QString& error = {});
    int stoppedBeforeTheTerminal(ConsoleHost& host, const CommandContext& context, const QJsonObject& templ);

    Action m_action;
};

} // namespace yoklama::cli
