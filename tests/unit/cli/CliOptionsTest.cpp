#include "cli/CliOptions.h"
#include "cli/ExitCodes.h"
#include "platform/Process.h"
#include "support/CapturedFile.h"

#include <gtest/gtest.h>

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
                    "--model bir kez verilir"}),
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

// The walks over the table take how many terminals to work at once; without
// it, one after another as always.
TEST(CliOptionsTest, TheWalksTakeJobsFromOneTo256) {
    const std::pair<QStringList, int> cases[] = {
        {{"collect"}, 1},
        {{"collect", "--jobs", "8"}, 8},
        {{"clock", "--jobs=1"}, 1},
        {{"door", "--jobs", "256"}, 256},
        {{"set-clock", "--jobs", " 5 "}, 5},
    };
    for (const auto& [args, jobs] : cases) {
        QByteArray out, err;
        const ParsedCommandLine p = parse(args, &out, &err);
        ASSERT_TRUE(p.options.has_value()) << args.join(' ').toStdString() << ": " << err.data();
        EXPECT_EQ(p.options->jobs, jobs) << args.join(' ').toStdString();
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
