#include "cli/CheckControlsCommand.h"
#include "cli/ConsoleHost.h"
#include "runs/ControlCheck.h"
#include "platform/Dispatch.h"
#include "qtpath/QtPath.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>

namespace yoklama {
namespace {

using Verdict = ComponentCheck::Verdict;

std::filesystem::path binFolder() {
    return toPath(QCoreApplication::applicationDirPath());
}

const ComponentCheck& component(const ControlCheckReport& r, std::string_view name) {
    for (const auto& c : r.components) {
        if (c.name == name)
            return c;
    }
    throw std::runtime_error("no component " + std::string(name));
}

// A registry of its own, in a temporary folder, naming libraries of the build.
class CheckControlsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::filesystem::path registry(const QString& lines) {
        const QString file = dir.filePath("controls.reg");
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(lines.toUtf8());
        return toPath(file);
    }
    static QString every(const QString& library) {
        QString out;
        for (const char* id :
             {"{2894E36D-6941-48E0-ABF9-0D38241884FB}", "{15DB6EAF-4D11-4ECF-A342-2A446B85A58B}",
              "{87733EE1-D095-442B-A200-6DE90C5C8318}", "{5AB97943-73D7-4385-BF44-5E4FFCFEBE8C}"})
            out += QString::fromLatin1(id) + "=" + library + "\n";
        return out;
    }
};

TEST_F(CheckControlsTest, TheStandInsMatchEveryOperationTheProgramCalls) {
    platform::ControlHost host(binFolder() / "controls.reg");
    const auto report = checkControls(host, binFolder());
    ASSERT_TRUE(report);
    ASSERT_EQ(report->models.size(), 6u);
    ASSERT_EQ(report->components.size(), 5u) << "each component is checked once";
    for (const auto& c : report->components) {
        EXPECT_EQ(c.verdict, Verdict::Matches) << c.name << ": " << c.summary;
        EXPECT_TRUE(c.differences.empty()) << c.name;
        EXPECT_EQ(c.bitness, platform::programBitness()) << c.name;
    }
    EXPECT_EQ(component(*report, "SBXPC").summary, "13 işlemin hepsi programın çağırdığı gibi");
    EXPECT_EQ(component(*report, "FKAttend.dll").summary, "16 dışa aktarımın hepsi var");
    EXPECT_TRUE(report->passed());
}

TEST_F(CheckControlsTest, EachKindOfDifferenceIsOneLine) {
    platform::ControlHost host(
        registry(every(QString::fromStdString((binFolder() / "libdiffering_controls.so").string()))));
    // The test build of the library lacks two exports.
    const auto report = checkControls(host, binFolder() / "fk-test-build");
    ASSERT_TRUE(report);
    EXPECT_FALSE(report->passed());

    const ComponentCheck& m1 = component(*report, "SBXPC");
    EXPECT_EQ(m1.verdict, Verdict::Differs);
    EXPECT_EQ(m1.differences,
              (std::vector<std::string>{
                  "ConnectNetwork (51): 2. bağımsız değişken BSTR* olarak gönderiliyor, denetim "
                  "VARIANT* bekliyor"}));
    EXPECT_EQ(component(*report, "SB100DSPC").differences,
              (std::vector<std::string>{"SelectDevice (44): denetimde böyle bir yöntem yok"}));
    EXPECT_EQ(component(*report, "FP_CLOCK").differences,
              (std::vector<std::string>{
                  "ClearRecordStore (33): sonuç VARIANT_BOOL olarak okunuyor, denetim void döndürüyor",
                  "ClearAdministrators (55): denetimde bu dağıtım kimliğiyle değil, 56 ile var"}));
    const ComponentCheck& nideka = component(*report, "FK524PXN");
    EXPECT_EQ(nideka.verdict, Verdict::NotCheckable) << "no type information is no failure";
    EXPECT_EQ(nideka.summary, "tür bilgisi vermiyor; 10 işlem denetlenemedi");
    const ComponentCheck& fk = component(*report, "FKAttend.dll");
    EXPECT_EQ(fk.verdict, Verdict::Differs);
    EXPECT_EQ(fk.differences.size(), 2u);
}

TEST_F(CheckControlsTest, WhatIsNotThereIsNamed) {
    const QString gone = dir.filePath("gitti.so");
    platform::ControlHost host(registry("{2894E36D-6941-48E0-ABF9-0D38241884FB}=" + gone + "\n"));
    const auto report = checkControls(host, toPath(dir.path()));
    ASSERT_TRUE(report);
    const ComponentCheck& m1 = component(*report, "SBXPC");
    EXPECT_EQ(m1.verdict, Verdict::Missing);
    EXPECT_EQ(m1.summary, "kayıtlı, ama dosyası yok: " + gone.toStdString());
    EXPECT_EQ(component(*report, "SB100DSPC").summary, "kayıtlı değil");
    EXPECT_EQ(component(*report, "FKAttend.dll").summary,
              "programın yanında yok: " + (dir.path() + "/FKAttend.dll").toStdString());
    EXPECT_FALSE(report->passed());
}

// A line that says the file is gone names it once, as docs/windows.md shows
// the line, not again in the parenthesis after it.
TEST_F(CheckControlsTest, MissingFileIsNamedOnceOnItsLine) {
    const QString gone = dir.filePath("gitti.so");
    platform::ControlHost host(registry("{2894E36D-6941-48E0-ABF9-0D38241884FB}=" + gone + "\n"));
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    std::FILE* err = std::tmpfile();
    const int code = cli::runCheckControls(host, toPath(dir.path()), QString("M1 (SBXPC)"),
                                           ConsoleHost::Output::Normal, out, err);
    std::fclose(out);
    std::fclose(err);
    const std::string printed(text, size);
    std::free(text);
    EXPECT_EQ(code, 1);
    const std::string line = printed.substr(0, printed.find('\n'));
    EXPECT_EQ(line,
              "M1 (SBXPC): SBXPC {2894E36D-6941-48E0-ABF9-0D38241884FB} YOK: kayıtlı, ama dosyası yok: " +
                  gone.toStdString());
}

// The command's output: one line a model, one a difference, the exit code.
TEST_F(CheckControlsTest, CommandPrintsAModelLineAndADifferenceLineAndExitsByTheResult) {
    using Output = ConsoleHost::Output;
    std::string errors;
    const auto run = [&errors](platform::ControlHost& host, const std::filesystem::path& libs,
                               std::optional<QString> model, Output output, int* code) {
        char* text = nullptr;
        char* errText = nullptr;
        std::size_t size = 0, errSize = 0;
        std::FILE* out = open_memstream(&text, &size);
        std::FILE* err = open_memstream(&errText, &errSize);
        *code = cli::runCheckControls(host, libs, model, output, out, err);
        std::fclose(out);
        std::fclose(err);
        std::string s(text, size);
        errors.assign(errText, errSize);
        std::free(text);
        std::free(errText);
        return s;
    };
    int code = -1;
    platform::ControlHost standins(binFolder() / "controls.reg");
    const std::string one = run(standins, binFolder(), QString("Quorvex"), Output::Normal, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(one,
              "Quorvex: FP_CLOCK {87733EE1-D095-442B-A200-6DE90C5C8318} uyuyor: 15 işlemin hepsi programın "
              "çağırdığı gibi (" +
                  component(*checkControls(standins, binFolder()), "FP_CLOCK").file + ", " +
                  platform::programBitness() + ")\nHer denetim programın çağırdığı gibi.\n");

    platform::ControlHost differing(
        registry(every(QString::fromStdString((binFolder() / "libdiffering_controls.so").string()))));
    const std::string m2 = run(differing, binFolder(), QString("M2 (SB100DSP)"), Output::Normal, &code);
    EXPECT_EQ(code, 1);
    EXPECT_NE(
        m2.find("M2 (SB100DSP): SB100DSPC {15DB6EAF-4D11-4ECF-A342-2A446B85A58B} FARKLI: 1 fark (11 işlem)"),
        std::string::npos)
        << m2;
    EXPECT_NE(m2.find("; SBXPC {2894E36D-6941-48E0-ABF9-0D38241884FB} FARKLI: 1 fark (13 işlem)"),
              std::string::npos)
        << m2;
    EXPECT_NE(m2.find("\n  SB100DSPC: SelectDevice (44): denetimde böyle bir yöntem yok\n"),
              std::string::npos)
        << m2;
    EXPECT_NE(m2.find("\n  SBXPC: ConnectNetwork (51): 2. bağımsız değişken BSTR* olarak gönderiliyor"),
              std::string::npos)
        << m2;

    const std::string json = run(differing, binFolder(), QString("Nideka X 659 U"), Output::Json, &code);
    EXPECT_EQ(code, 1) << "its M1 control differs";
    EXPECT_NE(json.find("\"verdict\": \"notCheckable\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"ok\": false"), std::string::npos) << json;

    // Quiet: nothing when all is well; the models that are not, on standard error.
    EXPECT_EQ(run(standins, binFolder(), std::nullopt, Output::Quiet, &code), "");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(errors, "");
    EXPECT_EQ(run(differing, binFolder(), std::nullopt, Output::Quiet, &code), "");
    EXPECT_EQ(code, 1);
    EXPECT_EQ(errors.find("M1 (SBXPC): SBXPC"), 0u) << errors;
    EXPECT_EQ(errors.find("Finger Keeper 01:"), std::string::npos) << "its library is as called" << errors;
    EXPECT_NE(errors.find("\n  SBXPC: ConnectNetwork (51)"), std::string::npos) << errors;
}

} // namespace
} // namespace yoklama
