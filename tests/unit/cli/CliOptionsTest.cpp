#include "cli/CliOptions.h"
#include "cli/Command.h"
#include "cli/ExitCodes.h"
#include "platform/Process.h"
#include "support/CapturedFile.h"

#include <QFile>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace yoklama::cli {
namespace {

ParsedCommandLine parse(const QStringList& args, QByteArray* out = nullptr, QByteArray* err = nullptr) {
    test::CapturedFile o, e;
    ParsedCommandLine p = parseCommandLine(QStringList{"yoklama-cli"} + args, o.file(), e.file());
    if (out != nullptr)
        *out = o.text();
    if (err != nullptr)
        *err = e.text();
    return p;
}

struct RefusedCase {
    const char* name;
    QStringList args;
    const char* message; // what follows "yoklama-cli: " on standard error
};
void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

class RefusedOptionsTest : public ::testing::TestWithParam<RefusedCase> {};

// Each rule refuses with its own message and exit code 2, before any file is read.
TEST_P(RefusedOptionsTest, ExitWithTwoAndTheirMessage) {
    QByteArray out, err;
    const ParsedCommandLine p = parse(GetParam().args, &out, &err);
    EXPECT_FALSE(p.options.has_value());
    EXPECT_EQ(p.exitCode, ExitUsage);
    EXPECT_EQ(err.toStdString(),
              std::string("yoklama-cli: ") + GetParam().message + "\n(yardım için: yoklama-cli --help)\n");
    EXPECT_EQ(out, "");
}

const char* const NotWithConvert = "--new, --all, --delete ve --no-delete convert ile kullanılmaz";
const char* const NotWithJobs = "--jobs yalnız collect, clock ve door ile kullanılır";

INSTANTIATE_TEST_SUITE_P(
    Rules, RefusedOptionsTest,
    ::testing::Values(
        RefusedCase{"noCommand", {}, "bir komut gerekli"},
        RefusedCase{"onlyOptions", {"--all"}, "bir komut gerekli"},
        // The toolkit's own option errors, in its Turkish texts.
        RefusedCase{"unknownOption", {"collect", "--bogus"}, "Bilinmeyen seçenek 'bogus'."},
        RefusedCase{"missingValue", {"collect", "--settings"}, "'--settings' sonrası değer eksik."},
        RefusedCase{"unknownCommand", {"frobnicate"}, "bilinmeyen komut: frobnicate"},
        RefusedCase{"convertNew", {"convert", "--new"}, NotWithConvert},
        RefusedCase{"convertAll", {"convert", "--all"}, NotWithConvert},
        RefusedCase{"convertDelete", {"convert", "--delete"}, NotWithConvert},
        RefusedCase{"convertNoDelete", {"convert", "--no-delete"}, NotWithConvert},
        // The command's own rule is said before the extra argument.
        RefusedCase{"convertExtraAndNew", {"convert", "x", "--new"}, NotWithConvert},
        RefusedCase{"extraArgument", {"door", "x", "y"}, "fazla bağımsız değişken: x"},
        RefusedCase{"newAndAll", {"collect", "--new", "--all"}, "--new ve --all birlikte kullanılamaz"},
        RefusedCase{"deleteAndNoDelete",
                    {"collect", "--delete", "--no-delete"},
                    "--delete ve --no-delete birlikte kullanılamaz"},
        RefusedCase{"verboseAndQuiet",
                    {"collect", "--verbose", "-q"},
                    "--verbose, --quiet ve --json birlikte kullanılamaz"},
        RefusedCase{"quietAndJson",
                    {"convert", "--quiet", "--json"},
                    "--verbose, --quiet ve --json birlikte kullanılamaz"},
        RefusedCase{"settingsTwice",
                    {"collect", "--settings", "a.ini", "--settings=b.ini"},
                    "--settings bir kez verilir"},
        RefusedCase{"adminsWithoutTerminal",
                    {"admins"},
                    "admins için --terminal NO gerekli (terminalin sıra numarası)"},
        RefusedCase{
            "enrolWithoutAction", {"enrol", "--terminal", "1"}, "enrol için read ya da write gerekli"},
        RefusedCase{"enrolUnknownAction",
                    {"enrol", "copy", "--terminal", "1"},
                    "enrol için bilinmeyen işlem: copy (read ya da write)"},
        RefusedCase{"enrolReadWithoutTerminal",
                    {"enrol", "read"},
                    "enrol read için --terminal NO gerekli (terminalin sıra numarası)"},
        RefusedCase{"terminalForCollect",
                    {"collect", "--terminal", "1"},
                    "--terminal yalnız admins ve enrol ile kullanılır"},
        RefusedCase{"terminalForConvert",
                    {"convert", "--terminal=2"},
                    "--terminal yalnız admins ve enrol ile kullanılır"},
        RefusedCase{"terminalNotANumber",
                    {"admins", "--terminal", "3a"},
                    "--terminal bir sıra numarası ister: '3a' sayı değil"},
        RefusedCase{
            "terminalEmpty", {"admins", "--terminal="}, "--terminal bir sıra numarası ister: '' sayı değil"},
        RefusedCase{
            "terminalTwice", {"admins", "--terminal", "1", "--terminal", "2"}, "--terminal bir kez verilir"},
        RefusedCase{"adminsDelete",
                    {"admins", "--terminal", "1", "--delete"},
                    "--new, --all, --delete ve --no-delete admins ile kullanılmaz"},
        RefusedCase{"enrolAll",
                    {"enrol", "read", "--terminal", "1", "--all"},
                    "--new, --all, --delete ve --no-delete enrol read ile kullanılmaz"},
        RefusedCase{"fileForAdmins",
                    {"admins", "--terminal", "1", "--file", "t"},
                    "--file yalnız enrol read ve enrol write ile kullanılır"},
        RefusedCase{"fileEmpty",
                    {"enrol", "write", "--terminal", "1", "--file="},
                    "--file için bir dosya adı gerekli"},
        RefusedCase{"personForWrite",
                    {"enrol", "write", "--terminal", "1", "--person", "2"},
                    "--person yalnız enrol read ile kullanılır (yazma her zaman kişi 1, "
                    "parmak 0 olarak gönderir)"},
        RefusedCase{"fingerNotANumber",
                    {"enrol", "read", "--terminal", "1", "--finger", "iki"},
                    "--finger: 'iki' geçerli bir tamsayı değil"},
        RefusedCase{"jsonAndTemplateOnStdout",
                    {"enrol", "read", "--terminal", "1", "--json"},
                    "--json ile şablon standart çıkışa yazılamaz: --file DOSYA verin"},
        RefusedCase{"logEmpty", {"door", "--log="}, "--log için bir dosya adı gerekli"},
        RefusedCase{"logTwice", {"door", "--log", "a", "--log", "b"}, "--log bir kez verilir"},
        // The check of the controls reads no settings and reaches no terminal.
        RefusedCase{"checkWithSettings",
                    {"check-controls", "--settings", "a.ini"},
                    "--settings check-controls ile kullanılmaz"},
        RefusedCase{
            "checkWithLog", {"check-controls", "--log", "g.log"}, "--log check-controls ile kullanılmaz"},
        RefusedCase{"checkAll",
                    {"check-controls", "--all"},
                    "--new, --all, --delete ve --no-delete check-controls ile kullanılmaz"},
        RefusedCase{"checkTerminal",
                    {"check-controls", "--terminal", "1"},
                    "--terminal yalnız admins ve enrol ile kullanılır"},
        RefusedCase{"modelForCollect",
                    {"collect", "--model", "Quorvex"},
                    "--model yalnız check-controls ile kullanılır"},
        RefusedCase{"jobsForConvert",
                    {"convert", "--jobs", "2"},
                    "--jobs yalnız collect, clock ve door ile kullanılır"},
        RefusedCase{"jobsForAdmins",
                    {"admins", "--terminal", "1", "--jobs", "2"},
                    "--jobs yalnız collect, clock ve door ile kullanılır"},
        RefusedCase{"jobsZero", {"collect", "--jobs", "0"}, "--jobs 1 ile 256 arasında bir sayı ister: '0'"},
        RefusedCase{"jobsTooMany", {"door", "--jobs=257"}, "--jobs 1 ile 256 arasında bir sayı ister: '257'"},
        RefusedCase{
            "jobsNotANumber", {"clock", "--jobs", "4x"}, "--jobs 1 ile 256 arasında bir sayı ister: '4x'"},
        RefusedCase{"jobsEmpty", {"collect", "--jobs="}, "--jobs 1 ile 256 arasında bir sayı ister: ''"},
        RefusedCase{"jobsTwice", {"collect", "--jobs", "2", "--jobs", "3"}, "--jobs bir kez verilir"},
        RefusedCase{"modelTwice",
                    {"check-controls", "--model", "Quorvex", "--model", "M1 (SBXPC)"},
                    "--model bir kez verilir"},
        // How many terminals at once: a whole number from 1 to 256, for the
        // commands that walk the table.
        RefusedCase{"jobs0", {"collect", "--jobs", "0"}, "--jobs 1 ile 256 arasında bir sayı ister: '0'"},
        RefusedCase{"jobs257", {"collect", "--jobs=257"}, "--jobs 1 ile 256 arasında bir sayı ister: '257'"},
        RefusedCase{"jobsMinus2", {"door", "--jobs=-2"}, "--jobs 1 ile 256 arasında bir sayı ister: '-2'"},
        RefusedCase{"jobsBeyondAnyInteger",
                    {"clock", "--jobs", "99999999999999999999"},
                    "--jobs 1 ile 256 arasında bir sayı ister: '99999999999999999999'"},
        RefusedCase{
            "jobsWord", {"collect", "--jobs", "dört"}, "--jobs 1 ile 256 arasında bir sayı ister: 'dört'"},
        RefusedCase{
            "jobsFraction", {"collect", "--jobs", "2.5"}, "--jobs 1 ile 256 arasında bir sayı ister: '2.5'"},
        RefusedCase{"jobsHexadecimal",
                    {"collect", "--jobs", "0x10"},
                    "--jobs 1 ile 256 arasında bir sayı ister: '0x10'"},
        RefusedCase{"jobsNoValue", {"collect", "--jobs"}, "'--jobs' sonrası değer eksik."},
        RefusedCase{"jobsGivenTwice", {"clock", "--jobs", "2", "--jobs", "2"}, "--jobs bir kez verilir"},
        RefusedCase{"jobsOnConvert", {"convert", "--jobs", "1"}, NotWithJobs},
        RefusedCase{"jobsOnEnrol", {"enrol", "write", "--terminal", "1", "--jobs=1"}, NotWithJobs},
        RefusedCase{"jobsOnCheck", {"check-controls", "--jobs", "4"}, NotWithJobs},
        // Said after the rules that have always been said first.
        RefusedCase{"jobsAfterTheJsonRule",
                    {"enrol", "read", "--terminal", "1", "--json", "--jobs", "2"},
                    "--json ile şablon standart çıkışa yazılamaz: --file DOSYA verin"},
        RefusedCase{"jobsBeforeAnEmptyLog",
                    {"collect", "--log=", "--jobs", "0"},
                    "--jobs 1 ile 256 arasında bir sayı ister: '0'"},
        // A command given twice, or a second command: one command a run.
        RefusedCase{"commandTwice", {"collect", "collect"}, "fazla bağımsız değişken: collect"},
        RefusedCase{"secondCommand", {"clock", "door"}, "fazla bağımsız değişken: door"},
        RefusedCase{"enrolActionTwice",
                    {"enrol", "read", "write", "--terminal", "1"},
                    "fazla bağımsız değişken: write"},
        RefusedCase{"aliasAndName", {"set-clock", "clock"}, "fazla bağımsız değişken: clock"},
        // A name is a whole word: no prefix, no other case.
        RefusedCase{"prefix", {"coll"}, "bilinmeyen komut: coll"},
        RefusedCase{"upperCase", {"Collect"}, "bilinmeyen komut: Collect"},
        RefusedCase{"enrolAlone", {"read", "--terminal", "1"}, "bilinmeyen komut: read"},
        // Two faults on one line: the one told first, as it has always been.
        RefusedCase{"extraBeforeTerminal", {"collect", "x", "--terminal", "1"}, "fazla bağımsız değişken: x"},
        RefusedCase{"contradictionBeforeModel",
                    {"collect", "--model", "Quorvex", "--new", "--all"},
                    "--new ve --all birlikte kullanılamaz"},
        RefusedCase{"twiceBeforeTerminalRefused",
                    {"check-controls", "--terminal", "1", "--terminal", "2"},
                    "--terminal bir kez verilir"},
        RefusedCase{"missingTerminalBeforeFile",
                    {"admins", "--file", "t"},
                    "admins için --terminal NO gerekli (terminalin sıra numarası)"},
        RefusedCase{"jsonRuleBeforeEmptyLog",
                    {"enrol", "read", "--terminal", "1", "--json", "--log="},
                    "--json ile şablon standart çıkışa yazılamaz: --file DOSYA verin"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(CliOptionsTest, HelpAndVersionGoToStandardOutputAndExitWithZero) {
    for (const char* help : {"--help", "-h"}) {
        QByteArray out, err;
        // The help wins over everything else on the line, a contradiction included.
        const ParsedCommandLine p = parse({"collect", "--new", "--all", help}, &out, &err);
        EXPECT_FALSE(p.options.has_value());
        EXPECT_EQ(p.exitCode, ExitOk);
        EXPECT_TRUE(out.startsWith("Kullanım: yoklama-cli collect|clock|door|convert [SEÇENEKLER]\n"))
            << out.data();
        EXPECT_TRUE(out.contains("  5  aynı ayar dosyasıyla başka bir aktarım ya da dönüştürme sürüyor\n"));
        // Exit code 4 names what stops a run here.
        EXPECT_TRUE(out.contains(QByteArray("  4  ") + platform::stopRequestsText() + " ile durduruldu;"))
            << out.data();
        EXPECT_EQ(err, "");
    }
    for (const char* version : {"--version", "-v"}) {
        QByteArray out;
        const ParsedCommandLine p = parse({version}, &out);
        EXPECT_FALSE(p.options.has_value());
        EXPECT_EQ(p.exitCode, ExitOk);
        EXPECT_TRUE(out.startsWith("yoklama-cli ")) << out.data();
        EXPECT_TRUE(out.endsWith("\n"));
    }
}

// The whole help, byte for byte: it is put together from the commands' and the
// options' own lines, and an operator's scripts and habits read it as it was.
TEST(CliOptionsTest, HelpIsTheDocumentedTextByteForByte) {
    QFile golden(QStringLiteral(YOKLAMA_TEST_DATA "/cli/help.txt"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << golden.fileName().toStdString();
    // What stops a run differs between systems; the file names its place.
    const QByteArray expected = golden.readAll().replace("<stopRequestsText>", platform::stopRequestsText());
    QByteArray out, err;
    EXPECT_EQ(parse({"--help"}, &out, &err).exitCode, ExitOk);
    EXPECT_EQ(out.toStdString(), expected.toStdString());
    EXPECT_EQ(err, "");
}

struct AcceptedCase {
    const char* name;
    QStringList args;
    CommandName command;
    ConsoleHost::ReadMode mode;
    std::optional<bool> deleteAfter;
    ConsoleHost::Output output;
    std::optional<QString> settings;
};
void PrintTo(const AcceptedCase& c, std::ostream* os) {
    *os << c.name;
}

class AcceptedOptionsTest : public ::testing::TestWithParam<AcceptedCase> {};

TEST_P(AcceptedOptionsTest, GiveTheCommandAndItsSettings) {
    const AcceptedCase& c = GetParam();
    QByteArray out, err;
    const ParsedCommandLine p = parse(c.args, &out, &err);
    ASSERT_TRUE(p.options.has_value()) << err.data();
    EXPECT_EQ(p.options->command, c.command);
    EXPECT_EQ(p.options->mode, c.mode);
    EXPECT_EQ(p.options->deleteAfter, c.deleteAfter);
    EXPECT_EQ(p.options->output, c.output);
    EXPECT_EQ(p.options->settingsFile, c.settings);
    EXPECT_EQ(out + err, "");
}

using Mode = ConsoleHost::ReadMode;
using Out = ConsoleHost::Output;
INSTANTIATE_TEST_SUITE_P(
    Commands, AcceptedOptionsTest,
    ::testing::Values(
        AcceptedCase{"collectDefaults", {"collect"}, CommandName::Collect, Mode::New, {}, Out::Normal, {}},
        AcceptedCase{"collectAllDelete",
                     {"--all", "collect", "--delete", "--verbose"},
                     CommandName::Collect,
                     Mode::All,
                     true,
                     Out::Verbose,
                     {}},
        AcceptedCase{"newNoDeleteQuiet",
                     {"collect", "--new", "--no-delete", "-q"},
                     CommandName::Collect,
                     Mode::New,
                     false,
                     Out::Quiet,
                     {}},
        AcceptedCase{"clock", {"clock", "--json"}, CommandName::Clock, Mode::New, {}, Out::Json, {}},
        AcceptedCase{"setClock", {"set-clock"}, CommandName::Clock, Mode::New, {}, Out::Normal, {}},
        AcceptedCase{"door", {"door", "--quiet"}, CommandName::Door, Mode::New, {}, Out::Quiet, {}},
        AcceptedCase{"openDoor", {"open-door"}, CommandName::Door, Mode::New, {}, Out::Normal, {}},
        AcceptedCase{"checkControls",
                     {"check-controls", "--json"},
                     CommandName::CheckControls,
                     Mode::New,
                     {},
                     Out::Json,
                     {}},
        AcceptedCase{"convertSettings",
                     {"convert", "--settings", "/a b/ç.ini"},
                     CommandName::Convert,
                     Mode::New,
                     {},
                     Out::Normal,
                     QString("/a b/ç.ini")},
        // An empty name given is a name given: it is not found, rather than
        // standing for the window's file.
        AcceptedCase{"emptySettings",
                     {"collect", "--settings="},
                     CommandName::Collect,
                     Mode::New,
                     {},
                     Out::Normal,
                     QString("")}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(CliOptionsTest, JobsGivesHowManyTerminalsAtOnce) {
    const std::vector<std::pair<QStringList, int>> cases{
        {{"collect"}, 1}, // one after another, in table order
        {{"collect", "--jobs", "1"}, 1},
        {{"collect", "--jobs", "8"}, 8},
        {{"collect", "--jobs=256"}, 256},
        {{"--jobs", "20", "collect", "--all"}, 20},
        {{"clock", "--jobs", " 4 "}, 4},
        {{"set-clock", "--jobs=+3"}, 3},
        {{"door", "--jobs", "007"}, 7},
        {{"open-door", "--jobs", "50", "--json"}, 50},
        {{"clock", "--jobs=1"}, 1},
        {{"door", "--jobs", "256"}, 256},
        {{"set-clock", "--jobs", " 5 "}, 5},
    };
    for (const auto& [args, jobs] : cases) {
        QByteArray out, err;
        const ParsedCommandLine p = parse(args, &out, &err);
        ASSERT_TRUE(p.options.has_value()) << args.join(' ').toStdString() << ": " << err.data();
        EXPECT_EQ(p.options->jobs, jobs) << args.join(' ').toStdString();
        EXPECT_EQ(out + err, "");
    }
}

// Which command takes which option, written out here apart from the command
// table: a row of the table that takes one more option, or one fewer, fails.
struct OptionUse {
    QStringList args;
    std::set<std::string> takenBy; // the commands that take it
    std::string refusal;           // what the others say, "{}" standing for the command
};

TEST(CliOptionsTest, EachCommandTakesItsOptionsAndRefusesTheOthers) {
    const std::set<std::string> table{"collect", "clock", "door"};
    const std::set<std::string> withSettings{"collect", "clock",      "door",       "convert",
                                             "admins",  "enrol read", "enrol write"};
    std::set<std::string> every = withSettings;
    every.insert("check-controls");
    const std::string collection = "--new, --all, --delete ve --no-delete {} ile kullanılmaz";
    const std::string enrolField =
        " yalnız enrol read ile kullanılır (yazma her zaman kişi 1, parmak 0 olarak "
        "gönderir)";
    const std::vector<OptionUse> uses{
        {{"--settings", "a.ini"}, withSettings, "--settings {} ile kullanılmaz"},
        {{"--new"}, table, collection},
        {{"--all"}, table, collection},
        {{"--delete"}, table, collection},
        {{"--no-delete"}, table, collection},
        {{"--jobs", "2"}, table, "--jobs yalnız collect, clock ve door ile kullanılır"},
        {{"--terminal", "1"},
         {"admins", "enrol read", "enrol write"},
         "--terminal yalnız admins ve enrol ile kullanılır"},
        {{"--file", "t.txt"},
         {"enrol read", "enrol write"},
         "--file yalnız enrol read ve enrol write ile kullanılır"},
        {{"--person", "1"}, {"enrol read"}, "--person" + enrolField},
        {{"--finger", "0"}, {"enrol read"}, "--finger" + enrolField},
        {{"--model", "Quorvex"}, {"check-controls"}, "--model yalnız check-controls ile kullanılır"},
        {{"--log", "g.log"}, withSettings, "--log {} ile kullanılmaz"},
        {{"--verbose"}, every, {}},
        {{"-q"}, every, {}},
    };
    // Each command with what its line needs besides the option tried.
    const std::vector<std::pair<std::string, QStringList>> commands{
        {"collect", {"collect"}},
        {"clock", {"clock"}},
        {"door", {"door"}},
        {"convert", {"convert"}},
        {"admins", {"admins"}},
        {"enrol read", {"enrol", "read"}},
        {"enrol write", {"enrol", "write"}},
        {"check-controls", {"check-controls"}},
    };
    for (const auto& [command, words] : commands) {
        for (const OptionUse& use : uses) {
            QStringList line = words + use.args;
            if (command == "admins" || command.starts_with("enrol "))
                if (use.args.constFirst() != "--terminal")
                    line << "--terminal=2";
            QByteArray err;
            const ParsedCommandLine p = parse(line, nullptr, &err);
            const std::string what = line.join(' ').toStdString();
            if (use.takenBy.contains(command)) {
                EXPECT_TRUE(p.options.has_value()) << what << ": " << err.data();
                continue;
            }
            std::string message = use.refusal;
            if (const std::size_t at = message.find("{}"); at != std::string::npos)
                message.replace(at, 2, command);
            EXPECT_EQ(p.exitCode, ExitUsage) << what;
            EXPECT_EQ(err.toStdString(), "yoklama-cli: " + message + "\n(yardım için: yoklama-cli --help)\n")
                << what;
        }
    }
}

// Every command has one entry, under a name and aliases of its own, and
// the run history writes the name the command line takes.
TEST(CliOptionsTest, TheCommandTableNamesEveryCommandOnce) {
    const std::vector<CommandName> all{
        CommandName::Collect, CommandName::Clock,     CommandName::Door,       CommandName::Convert,
        CommandName::Admins,  CommandName::EnrolRead, CommandName::EnrolWrite, CommandName::CheckControls};
    ASSERT_EQ(commandTable().size(), all.size());
    std::set<std::string> names;
    for (const CommandName name : all) {
        const CommandSpec& spec = commandSpec(name);
        EXPECT_EQ(spec.command, name);
        EXPECT_EQ(commandText(name), spec.name);
        EXPECT_TRUE(names.insert(spec.name).second) << spec.name;
        for (const std::string& alias : spec.aliases)
            EXPECT_TRUE(names.insert(alias).second) << alias;
        QStringList line = QString::fromStdString(spec.name).split(' ');
        if (takesOneTerminal(name))
            line << "--terminal=1";
        for (const std::string& alias : spec.aliases) {
            const ParsedCommandLine p = parse(QStringList{QString::fromStdString(alias)});
            ASSERT_TRUE(p.options.has_value()) << alias;
            EXPECT_EQ(p.options->command, name) << alias;
        }
        const ParsedCommandLine p = parse(line);
        ASSERT_TRUE(p.options.has_value()) << spec.name;
        EXPECT_EQ(p.options->command, name) << spec.name;
        // Only the check of the controls runs without the settings' host.
        EXPECT_EQ(makeCommand(name) == nullptr, name == CommandName::CheckControls) << spec.name;
    }
}

TEST(CliOptionsTest, OneTerminalCommandsTakeTheirOptions) {
    QByteArray out, err;
    ParsedCommandLine p = parse({"enrol", "read", "--terminal", " 12 ", "--file", "ş.txt", "--person", "$1F",
                                 "--finger", "-1", "--log", "g.log"},
                                &out, &err);
    ASSERT_TRUE(p.options.has_value()) << err.data();
    EXPECT_EQ(p.options->command, CommandName::EnrolRead);
    EXPECT_EQ(p.options->terminal, 12);
    EXPECT_EQ(p.options->templateFile, QString("ş.txt"));
    EXPECT_EQ(p.options->person, QString("$1F")) << "passed on as the window's field holds it";
    EXPECT_EQ(p.options->finger, QString("-1"));
    EXPECT_EQ(p.options->logFile, QString("g.log"));
    EXPECT_STREQ(commandText(p.options->command), "enrol read");

    p = parse({"enrol", "write", "--terminal", "3"});
    ASSERT_TRUE(p.options.has_value());
    EXPECT_EQ(p.options->command, CommandName::EnrolWrite);
    EXPECT_FALSE(p.options->templateFile.has_value()) << "standard input";
    p = parse({"admins", "--terminal=7", "--json"});
    ASSERT_TRUE(p.options.has_value());
    EXPECT_EQ(p.options->command, CommandName::Admins);
    EXPECT_EQ(p.options->terminal, 7);
    // The clock and door commands keep taking the collection options.
    EXPECT_TRUE(parse({"clock", "--all", "--delete", "--log", "g.log"}).options.has_value());
}

} // namespace
} // namespace yoklama::cli
