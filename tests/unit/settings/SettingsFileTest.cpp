#include "settings/SettingsFile.h"
#include "platform/DataProtection.h"
#include "platform/Errors.h"
#include "qtpath/QtPath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace yoklama {
namespace {

class SettingsFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString ini = dir.filePath("yoklama.ini");
    QString exeFolder = dir.path() + "/";
    std::unique_ptr<platform::DataProtection> dp = platform::makeDataProtection(toPath(dir.filePath("key")));

    void write(const QByteArray& text) {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    QByteArray fileText() {
        QFile f(ini);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    LoadedSettings load() { return readSettingsFile(ini, exeFolder, *dp); }
};

TEST_F(SettingsFileTest, MissingFileGivesTheDefaults) {
    const auto s = load();
    ASSERT_EQ(s.values.readers.size(), 1u);
    EXPECT_EQ(s.values.readers[0], TReader{});
    EXPECT_EQ(s.values.readers[0].IP, "192.168.1.224");
    EXPECT_EQ(s.values.readers[0].Port, 5005);
    EXPECT_EQ(s.values.path, exeFolder);
    EXPECT_EQ(s.values.backup, exeFolder);
    EXPECT_EQ(s.values.pathFile, "data.txt");
    EXPECT_EQ(s.values.backupFile, "backup.txt");
    EXPECT_FALSE(s.values.scSil);
    EXPECT_EQ(s.values.desen, 1);
    EXPECT_TRUE(s.values.csvFile.isEmpty());
    EXPECT_TRUE(s.warnings.isEmpty());
}

struct CountCase {
    const char* name;
    QByteArray file;
    std::size_t terminals;
    int firstSiraNo;
    int lastSiraNo;
};

void PrintTo(const CountCase& c, std::ostream* os) {
    *os << c.name;
}

class CountTest : public SettingsFileTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(CountTest, LoadsTheExpectedTerminals) {
    write(GetParam().file);
    const auto s = load();
    ASSERT_EQ(s.values.readers.size(), GetParam().terminals);
    EXPECT_EQ(s.values.readers.front().siraNo, GetParam().firstSiraNo);
    EXPECT_EQ(s.values.readers.back().siraNo, GetParam().lastSiraNo);
}

const QByteArray TwoReaders = "[READER_1]\nsiraNo=5\n[READER_2]\nsiraNo=6\n";

INSTANTIATE_TEST_SUITE_P(
    Counts, CountTest,
    ::testing::Values(CountCase{"zero", "[READERS]\ncount=0\n" + TwoReaders, 1, 5, 5},
                      CountCase{"negative", "[READERS]\ncount=-4\n" + TwoReaders, 1, 5, 5},
                      CountCase{"zeroNoSection", "[READERS]\ncount=0\n", 1, 1, 1},
                      CountCase{"hex", "[READERS]\ncount=0x3\n" + TwoReaders, 3, 5, 1},
                      CountCase{"moreThanSections", "[READERS]\ncount=4\n" + TwoReaders, 4, 5, 1},
                      CountCase{"aboveCountIgnored", "[READERS]\ncount=1\n" + TwoReaders, 1, 5, 5},
                      CountCase{"notANumber", "[READERS]\ncount=two\n" + TwoReaders, 1, 5, 5},
                      CountCase{"empty", "[READERS]\ncount=\n" + TwoReaders, 1, 5, 5},
                      CountCase{"huge", "[READERS]\ncount=2147483647\n" + TwoReaders,
                                std::size_t(MaxTerminals), 5, 1},
                      CountCase{"caseInsensitive", "[readers]\nCOUNT=2\n[reader_2]\nSIRANO=9\n", 2, 1, 9}),
    [](const auto& p) { return std::string(p.param.name); });

SettingsValues sampleValues();

// A "[READERS] count" that the loading cannot take as written is damage (the
// window then never writes the file, a scheduled run refuses it); the loading
// itself stays as it was. Sections above the count and a count of 0 (what
// deleting the last terminal leaves) are no damage.
struct CountDamageCase {
    const char* name;
    QByteArray file;
    const char* found; // in the damage text; nullptr: no damage
};

void PrintTo(const CountDamageCase& c, std::ostream* os) {
    *os << c.name;
}

class CountDamageTest : public SettingsFileTest, public ::testing::WithParamInterface<CountDamageCase> {};

TEST_P(CountDamageTest, NamesTheKeyAndWhatWasFound) {
    const auto& c = GetParam();
    write(c.file);
    const auto s = load();
    if (c.found == nullptr) {
        EXPECT_TRUE(s.damage.isEmpty()) << s.damage.join('\n').toStdString();
        return;
    }
    ASSERT_EQ(s.damage.size(), 1) << s.damage.join('\n').toStdString();
    const QString d = s.damage[0];
    EXPECT_TRUE(d.startsWith(ini + ": [READERS] count")) << d.toStdString();
    EXPECT_TRUE(d.contains(QString::fromUtf8(c.found))) << d.toStdString();
    EXPECT_TRUE(s.warnings.contains(SettingsWarning{SettingsWarningKind::Damage, d}))
        << "the window shows it";
}

INSTANTIATE_TEST_SUITE_P(
    Counts, CountDamageTest,
    ::testing::Values(
        CountDamageCase{"notANumber", "[READERS]\ncount=abc\n" + TwoReaders,
                        "\"abc\" geçerli bir tamsayı değil"},
        CountDamageCase{"trailingLetter", "[READERS]\ncount=2x\n" + TwoReaders, "\"2x\""},
        CountDamageCase{"empty", "[READERS]\ncount=\n" + TwoReaders, "\"\" geçerli bir tamsayı değil"},
        CountDamageCase{"beyond32Bits", "[READERS]\ncount=99999999999\n" + TwoReaders, "\"99999999999\""},
        CountDamageCase{"notANumberOneSection", "[READERS]\ncount=abc\n[READER_1]\nsiraNo=5\n", "\"abc\""},
        CountDamageCase{"aboveTheLimit", "[READERS]\ncount=10001\n" + TwoReaders, "10001; en fazla 10000"},
        CountDamageCase{"largestInteger", "[READERS]\ncount=2147483647\n" + TwoReaders, "2147483647"},
        CountDamageCase{"lastSectionMissing", "[READERS]\ncount=3\n" + TwoReaders, "[READER_3] bölümü yok"},
        CountDamageCase{"middleSectionMissing", "[READERS]\ncount=3\n[READER_1]\n[READER_3]\n",
                        "[READER_2] bölümü yok"},
        CountDamageCase{"manyMissing", "[READERS]\ncount=0x10\n" + TwoReaders, "[READER_3] ve 13 bölüm daha"},
        CountDamageCase{"onlyCountNoSection", "[READERS]\ncount=1\n[OUTPUT]\npath=/x/\n", "[READER_1]"},
        CountDamageCase{"negativeWithASecond", "[READERS]\ncount=-4\n" + TwoReaders,
                        "-4, ama dosyada [READER_2]"},
        CountDamageCase{"keyMissingWithASecond", "[READERS]\n" + TwoReaders, "count anahtarı yok"},
        CountDamageCase{"sectionMissingWithASecond", TwoReaders, "count anahtarı yok"},
        CountDamageCase{"matching", "[READERS]\ncount=2\n" + TwoReaders, nullptr},
        CountDamageCase{"hex", "[READERS]\ncount=0x2\n" + TwoReaders, nullptr},
        CountDamageCase{"sectionsAboveTheCount", "[READERS]\ncount=1\n" + TwoReaders, nullptr},
        CountDamageCase{"zeroAfterDeletingTheLast", "[READERS]\ncount=0\n" + TwoReaders, nullptr},
        CountDamageCase{"negativeAlone", "[READERS]\ncount=-1\n[READER_1]\nsiraNo=5\n", nullptr},
        CountDamageCase{"sectionsWithoutKeys", "[READERS]\ncount=2\n[READER_1]\n[READER_2]\n", nullptr},
        CountDamageCase{"firstTerminalOnly", "[READER_1]\nsiraNo=5\n", nullptr},
        CountDamageCase{"outputOnly", "[OUTPUT]\npath=/x/\n", nullptr}),
    [](const auto& p) { return std::string(p.param.name); });

// Anything at the settings' path but a regular file is a file that could not be
// read: never waited on (a FIFO blocks an ordinary open), damage to a scheduled
// run, and never written over.
struct NotAFileCase {
    const char* name;
    std::function<void(const QString&)> make;
    const char* reason;
};

void PrintTo(const NotAFileCase& c, std::ostream* os) {
    *os << c.name;
}

class NotAFileTest : public SettingsFileTest, public ::testing::WithParamInterface<NotAFileCase> {};

TEST_P(NotAFileTest, IsDamageAndIsNotWritten) {
    GetParam().make(ini);
    if (IsSkipped())
        return;
    ASSERT_TRUE(QFileInfo::exists(ini));
    const auto s = load();
    ASSERT_EQ(s.damage.size(), 1) << s.damage.join('\n').toStdString();
    EXPECT_EQ(s.damage[0], ini + " okunamadı: " + QString::fromUtf8(GetParam().reason));
    EXPECT_EQ(s.values.readers.size(), 1u);
    try {
        writeSettingsFile(ini, sampleValues(), *dp);
        FAIL() << "written over";
    } catch (const IoError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(ini)) << e.what();
    }
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(ini).constData(), &st), 0);
    EXPECT_FALSE(S_ISREG(st.st_mode)) << "still what it was";
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, NotAFileTest,
    ::testing::Values(
        NotAFileCase{"fifo",
                     [](const QString& p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0666), 0); },
                     "normal bir dosya değil (FIFO)"},
        NotAFileCase{"socket",
                     [](const QString& p) {
                         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                         sockaddr_un a{};
                         a.sun_family = AF_UNIX;
                         const QByteArray name = QFile::encodeName(p);
                         ASSERT_LT(std::size_t(name.size()), sizeof a.sun_path);
                         std::memcpy(a.sun_path, name.constData(), std::size_t(name.size()));
                         ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
                         ::close(fd);
                     },
                     "normal bir dosya değil (soket)"},
        // A node of the test's own (the null device's numbers), never a link to
        // a system device: a save that failed to refuse would replace what the
        // link points at.
        NotAFileCase{"characterDevice",
                     [](const QString& p) {
                         if (::mknod(QFile::encodeName(p).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
                             GTEST_SKIP() << "no device node can be made here: " << std::strerror(errno);
                     },
                     "normal bir dosya değil (karakter aygıtı)"},
        NotAFileCase{"folder", [](const QString& p) { ASSERT_TRUE(QDir().mkpath(p)); },
                     "normal bir dosya değil (klasör)"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(SettingsFileTest, ReadsEveryKeyWithItsType) {
    write("[READERS]\ncount=1\n"
          "[OUTPUT]\npath=/veri\npathFile=\nbackup=/yedek/\nbackupFile=y.txt\nscSil=5\ndesen=2\n"
          "[INPUT]\ncsvFile=/in/a.xlsx\ntxtFile=/in/b.txt\ncsvFilePath=/in/\n"
          "[READER_1]\nsiraNo=0x10\nIP=127.0.0.1\nPort=abc\ncihazId=\nsifre=1234\nmodel= Quorvex \n");
    const auto s = load();
    const auto& v = s.values;
    EXPECT_EQ(v.path, "/veri");
    EXPECT_EQ(v.pathFile, "") << "a present empty text key is the empty text";
    EXPECT_EQ(v.backup, "/yedek/");
    EXPECT_EQ(v.backupFile, "y.txt");
    EXPECT_TRUE(v.scSil);
    EXPECT_EQ(v.desen, 2);
    EXPECT_EQ(v.csvFile, "/in/a.xlsx");
    EXPECT_EQ(v.txtFile, "/in/b.txt");
    EXPECT_EQ(v.csvFilePath, "/in/");
    const TReader& r = v.readers[0];
    EXPECT_EQ(r.siraNo, 16);
    EXPECT_EQ(r.IP, "127.0.0.1");
    EXPECT_EQ(r.Port, 5005) << "not a number gives the default";
    EXPECT_EQ(r.cihazId, 1) << "empty integer gives the default";
    EXPECT_EQ(r.sifre, 1234) << "a plain decimal password still loads";
    // Surrounding blanks are trimmed as the profile functions do; the model then
    // matches exactly.
    EXPECT_EQ(r.model, "Quorvex");
}

TEST_F(SettingsFileTest, NonUtf8BytesAndGarbageDoNotBreakLoading) {
    write("\xEF\xBB\xBFjunk line\n[[[\n[READERS]\ncount=2\n[READER_1]\nIP=\xFD\xFE\xFF\nmodel=M1 (SBXPC)\n"
          "= no key\n[READER_2]\nmodel=" +
          QByteArray(3000, 'm') + "\n");
    const auto s = load();
    ASSERT_EQ(s.values.readers.size(), 2u);
    EXPECT_FALSE(s.values.readers[0].IP.isEmpty());
    EXPECT_EQ(s.values.readers[0].model, "M1 (SBXPC)");
    EXPECT_EQ(s.values.readers[1].model.size(), 2047u);
}

TEST_F(SettingsFileTest, FolderAsSettingsFileLoadsDefaultsAndSaveFailsNamingIt) {
    ASSERT_TRUE(QDir().mkpath(ini));
    EXPECT_EQ(load().values.readers.size(), 1u);
    SettingsValues v;
    v.readers.resize(1);
    try {
        writeSettingsFile(ini, v, *dp);
        FAIL() << "saving over a folder succeeded";
    } catch (const IoError& e) {
        EXPECT_NE(std::string(e.what()).find(ini.toStdString()), std::string::npos);
    }
    EXPECT_TRUE(QFileInfo(ini).isDir());
}

SettingsValues sampleValues() {
    SettingsValues v;
    v.path = "/veri/";
    v.pathFile = "data.txt";
    v.backup = "/yedek/";
    v.backupFile = "backup.txt";
    v.scSil = true;
    v.csvFile = "/in/a.xlsx";
    v.txtFile = "/in/b.txt";
    v.csvFilePath = "/in/";
    v.readers = {TReader{1, "127.0.0.1", 4370, 1, 987654, "M1 (SBXPC)"},
                 TReader{2, "127.0.0.2", 5005, 7, -12, "Quorvex"}, TReader{3, "127.0.0.3", 1, 2, 0, ""}};
    return v;
}

// Every key the writer owns comes back as written. The second save changes
// every value over the first one's file, so a key the writer forgets keeps its
// old value and shows; no value equals its default.
TEST_F(SettingsFileTest, RoundTripKeepsEveryValue) {
    SettingsValues first;
    first.path = "/veri/";
    first.pathFile = "kayit.txt";
    first.backup = "/yedek/";
    first.backupFile = "kayit-yedek.txt";
    first.scSil = true;
    first.csvFile = "/in/a.xlsx";
    first.txtFile = "/in/b.txt";
    first.csvFilePath = "/in/";
    first.readers = {TReader{1, "127.0.0.1", 4370, 1, 987654, "M1 (SBXPC)"},
                     TReader{2, "127.0.0.2", 5005, 7, -12, "Quorvex"}, TReader{3, "127.0.0.3", 1, 2, 0, ""}};
    SettingsValues second;
    second.path = "/veri2/";
    second.pathFile = "gun.txt";
    second.backup = "/yedek2/";
    second.backupFile = "gun-yedek.txt";
    second.scSil = false;
    second.csvFile = "/in2/c.ods";
    second.txtFile = "/in2/d.txt";
    second.csvFilePath = "/in2/";
    second.readers = {TReader{4, "127.0.0.9", 4371, 5, 31, "Nideka X 659 U"},
                      TReader{6, "127.0.0.8", 4372, 9, 32, "M2 (SB100DSP)"}};
    for (const SettingsValues* v : {&first, &second}) {
        SCOPED_TRACE(v == &first ? "first save" : "second save");
        writeSettingsFile(ini, *v, *dp);
        const auto s = load();
        EXPECT_TRUE(s.warnings.isEmpty());
        EXPECT_EQ(s.values.path, v->path);
        EXPECT_EQ(s.values.pathFile, v->pathFile);
        EXPECT_EQ(s.values.backup, v->backup);
        EXPECT_EQ(s.values.backupFile, v->backupFile);
        EXPECT_EQ(s.values.scSil, v->scSil);
        EXPECT_EQ(s.values.csvFile, v->csvFile);
        EXPECT_EQ(s.values.txtFile, v->txtFile);
        EXPECT_EQ(s.values.csvFilePath, v->csvFilePath);
        EXPECT_EQ(s.values.readers, v->readers);
    }
}

TEST_F(SettingsFileTest, SaveKeepsHandMadeKeysAndSectionsAboveTheCount) {
    write("[OUTPUT]\ndesen=2\n[READER_7]\nmodel=Quorvex\n[EXTRA]\nkey=value\n");
    SettingsValues v = sampleValues();
    v.desen = 1; // never written: the file's value stays
    writeSettingsFile(ini, v, *dp);
    const QByteArray text = fileText();
    EXPECT_TRUE(text.contains("[READER_7]"));
    EXPECT_TRUE(text.contains("key=value"));
    EXPECT_EQ(load().values.desen, 2);

    // Deleting down to no terminals writes count 0 and leaves READER_1 in place,
    // so the next load lists that terminal again.
    v.readers.clear();
    writeSettingsFile(ini, v, *dp);
    const auto s = load();
    ASSERT_EQ(s.values.readers.size(), 1u);
    EXPECT_EQ(s.values.readers[0].IP, "127.0.0.1");
}

TEST_F(SettingsFileTest, PasswordIsNeverStoredInTheClear) {
    writeSettingsFile(ini, sampleValues(), *dp);
    const QByteArray text = fileText();
    EXPECT_FALSE(text.contains("987654"));
    EXPECT_FALSE(text.contains("sifre=-12"));
    EXPECT_FALSE(text.contains("sifre=0\n"));
    EXPECT_EQ(load().values.readers[0].sifre, 987654);
}

TEST_F(SettingsFileTest, UnreadablePasswordLoadsAsDefaultAndNamesTheTerminal) {
    writeSettingsFile(ini, sampleValues(), *dp);
    // Another user's key (or a lost one) cannot read the stored passwords.
    QTemporaryDir other;
    auto otherDp = platform::makeDataProtection(toPath(other.filePath("key")));
    const auto s = readSettingsFile(ini, exeFolder, *otherDp);
    ASSERT_EQ(s.warnings.size(), 3);
    EXPECT_TRUE(s.warnings[1].text.contains("READER_2"));
    for (const auto& r : s.values.readers)
        EXPECT_EQ(r.sifre, 0);
    for (const auto& w : s.warnings) {
        EXPECT_FALSE(w.text.contains("987654"));
        EXPECT_EQ(w.kind, SettingsWarningKind::Password) << w.text.toStdString();
    }

    // A value edited by hand is treated the same way.
    write("[READERS]\ncount=1\n[READER_1]\nsifre=P1:AAAA\n");
    const auto edited = load();
    EXPECT_EQ(edited.values.readers[0].sifre, 0);
    ASSERT_EQ(edited.warnings.size(), 1);
    EXPECT_EQ(edited.warnings[0].kind, SettingsWarningKind::Password);
}

// A protection that opens none of its values and says why, as the Windows one
// does for a value another Windows user (or computer) protected.
class ExplainingProtection final : public platform::DataProtection {
public:
    std::string protect(const std::string& secret) override { return "X1:" + secret; }
    std::optional<std::string> unprotect(const std::string&) override { return std::nullopt; }
    bool looksProtected(const std::string& text) const override { return text.rfind("X1:", 0) == 0; }
    std::optional<std::string> whyNotOpened(const std::string& text) const override {
        if (text == "X1:sessiz")
            return std::nullopt;
        return text.rfind("X1:bozuk", 0) == 0 ? "değer bozuk" : "başka bir Windows kullanıcısı için korunmuş";
    }
};

struct ExplainedCase {
    const char* name;
    std::vector<const char*> stored; // sifre of READER_1, READER_2, ...
    std::vector<const char*> leads;  // the explanations, in the order shown
    int unreadable;                  // terminals whose password loads as 0 with a warning
};
void PrintTo(const ExplainedCase& c, std::ostream* os) {
    *os << c.name;
}

class SettingsExplainedTest : public SettingsFileTest, public ::testing::WithParamInterface<ExplainedCase> {};

// What the protection says of a value it could not open comes once, before
// the terminals' own warnings, however many values it stopped; a plain
// password and one the protection says nothing of add no explanation.
TEST_P(SettingsExplainedTest, WhyAValueDidNotOpenComesOnceBeforeTheTerminals) {
    const ExplainedCase& c = GetParam();
    QByteArray text = "[READERS]\ncount=" + QByteArray::number(c.stored.size()) + "\n";
    for (std::size_t i = 0; i < c.stored.size(); ++i)
        text += "[READER_" + QByteArray::number(i + 1) + "]\nIP=127.0.0.1\nsifre=" + c.stored[i] + "\n";
    write(text);
    ExplainingProtection explaining;
    const auto s = readSettingsFile(ini, exeFolder, explaining);
    ASSERT_EQ(s.warnings.size(), static_cast<qsizetype>(c.leads.size()) + c.unreadable);
    for (std::size_t i = 0; i < c.leads.size(); ++i) {
        EXPECT_EQ(s.warnings[i].kind, SettingsWarningKind::PasswordKey);
        EXPECT_EQ(s.warnings[i].text, QString::fromUtf8(c.leads[i]));
    }
    for (qsizetype i = static_cast<qsizetype>(c.leads.size()); i < s.warnings.size(); ++i)
        EXPECT_EQ(s.warnings[i].kind, SettingsWarningKind::Password) << s.warnings[i].text.toStdString();
    for (std::size_t i = 0; i < c.stored.size(); ++i) {
        if (std::strcmp(c.stored[i], "42") == 0) {
            EXPECT_EQ(s.values.readers[i].sifre, 42);
        } else {
            EXPECT_EQ(s.values.readers[i].sifre, 0);
            EXPECT_EQ(s.values.passwords[i].text, c.stored[i]) << "kept as stored";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Explanations, SettingsExplainedTest,
                         ::testing::Values(ExplainedCase{"anotherUsersValues",
                                                         {"X1:a", "X1:b", "X1:c"},
                                                         {"başka bir Windows kullanıcısı için korunmuş"},
                                                         3},
                                           ExplainedCase{
                                               "twoReasonsTheLaterFirst",
                                               {"X1:a", "X1:bozuk1", "X1:b", "X1:bozuk2"},
                                               {"değer bozuk", "başka bir Windows kullanıcısı için korunmuş"},
                                               4},
                                           ExplainedCase{"aPlainPasswordAmongThem",
                                                         {"42", "X1:a"},
                                                         {"başka bir Windows kullanıcısı için korunmuş"},
                                                         1},
                                           ExplainedCase{"nothingMoreToSay", {"X1:sessiz", "42"}, {}, 1},
                                           ExplainedCase{"noProtectedValue", {"42", "7x"}, {}, 1}));

// The passwords of the file as stored, one per READER_ section in order.
QList<QByteArray> storedPasswords(const QByteArray& text) {
    QList<QByteArray> out;
    for (const QByteArray& line : text.split('\n'))
        if (line.startsWith("sifre="))
            out << line.trimmed();
    return out;
}

TEST_F(SettingsFileTest, UnreadablePasswordsAreWrittenBackAsStoredUntilReplaced) {
    writeSettingsFile(ini, sampleValues(), *dp);
    const QList<QByteArray> original = storedPasswords(fileText());
    ASSERT_EQ(original.size(), 3);

    QTemporaryDir other;
    auto otherDp = platform::makeDataProtection(toPath(other.filePath("key")));
    auto s = readSettingsFile(ini, exeFolder, *otherDp);
    // Another user saves: a changed folder, a new terminal, the same passwords.
    s.values.path = "/baska/";
    s.values.readers.push_back(TReader{4, "127.0.0.4", 1, 1, 55, ""});
    writeSettingsFile(ini, s.values, *otherDp);
    EXPECT_EQ(storedPasswords(fileText()).mid(0, 3), original);

    // A password typed anew for a terminal replaces its stored text.
    s = readSettingsFile(ini, exeFolder, *otherDp);
    s.values.readers[1].sifre = 31;
    s.values.passwords[1] = {};
    writeSettingsFile(ini, s.values, *otherDp);
    const QList<QByteArray> after = storedPasswords(fileText());
    EXPECT_EQ(after[0], original[0]);
    EXPECT_NE(after[1], original[1]);
    EXPECT_EQ(after[2], original[2]);
    EXPECT_EQ(readSettingsFile(ini, exeFolder, *otherDp).values.readers[1].sifre, 31);

    // The owner of the first key still reads the untouched ones.
    const auto mine = load();
    EXPECT_EQ(mine.values.readers[0].sifre, 987654);
    EXPECT_EQ(mine.values.readers[2].sifre, 0);
}

TEST_F(SettingsFileTest, RefusedKeyFileLoadsPasswordsAsUnreadableAndOverwritesNothing) {
    writeSettingsFile(ini, sampleValues(), *dp);
    const QByteArray before = fileText();
    const QString key = dir.filePath("short.key");
    {
        QFile f(key);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    auto refused = platform::makeDataProtection(toPath(key));
    auto s = readSettingsFile(ini, exeFolder, *refused);
    ASSERT_FALSE(s.warnings.isEmpty());
    EXPECT_TRUE(s.warnings[0].text.contains(key)) << s.warnings[0].text.toStdString();
    EXPECT_EQ(s.warnings[0].kind, SettingsWarningKind::PasswordKey);
    EXPECT_EQ(s.warnings.size(), 4) << "the key file once, then each terminal";
    for (qsizetype i = 1; i < s.warnings.size(); ++i)
        EXPECT_EQ(s.warnings[i].kind, SettingsWarningKind::Password) << s.warnings[i].text.toStdString();
    for (const auto& r : s.values.readers)
        EXPECT_EQ(r.sifre, 0);

    writeSettingsFile(ini, s.values, *refused);
    EXPECT_EQ(fileText(), before);

    s.values.readers[0].sifre = 5;
    s.values.passwords[0] = {};
    EXPECT_THROW(writeSettingsFile(ini, s.values, *refused), IoError);
    EXPECT_EQ(fileText(), before);
    EXPECT_EQ(QFileInfo(key).size(), 0);
}

TEST_F(SettingsFileTest, SavingWhatWasLoadedChangesNoByte) {
    writeSettingsFile(ini, sampleValues(), *dp);
    const QByteArray before = fileText();
    writeSettingsFile(ini, load().values, *dp);
    EXPECT_EQ(fileText(), before) << "readable passwords are not protected anew";
}

TEST_F(SettingsFileTest, CodePage1254FileShowsTurkishLettersAndKeepsItsBytes) {
    const QByteArray sifre = QByteArray::fromStdString(dp->protect("1234"));
    // What a Turkish Windows computer writes: code page 1254, CR LF.
    const QByteArray file = "[READERS]\r\ncount=1\r\n\r\n\r\n"
                            "[OUTPUT]\r\npath=C:\\Kay\xFDtlar\\\r\npathFile=data.txt\r\n"
                            "backup=D:\\Yedek \xDE"
                            "ube\\\r\nbackupFile=backup.txt\r\nscSil=0\r\n\r\n\r\n"
                            "[INPUT]\r\ncsvFile=\r\ntxtFile=\r\ncsvFilePath=C:\\\xC7izelgeler\\\r\n\r\n\r\n"
                            "[READER_1]\r\nsiraNo=1\r\nIP=127.0.0.1\r\nPort=5005\r\ncihazId=1\r\nsifre=" +
                            sifre + "\r\nmodel=Giri\xFE Kap\xFDs\xFD\r\n";
    write(file);
    const auto s = load();
    EXPECT_EQ(s.values.path, "C:\\Kayıtlar\\");
    EXPECT_EQ(s.values.backup, "D:\\Yedek Şube\\");
    EXPECT_EQ(s.values.csvFilePath, "C:\\Çizelgeler\\");
    EXPECT_EQ(s.values.readers[0].model, "Giriş Kapısı");
    EXPECT_EQ(s.values.readers[0].sifre, 1234);

    writeSettingsFile(ini, s.values, *dp);
    EXPECT_EQ(fileText(), file);

    SettingsValues changed = s.values;
    changed.pathFile = "veri.txt";
    writeSettingsFile(ini, changed, *dp);
    const QByteArray text = fileText();
    EXPECT_TRUE(text.contains("path=C:\\Kay\xFDtlar\\\r\npathFile=veri.txt\r\n"));
    EXPECT_TRUE(text.contains("model=Giri\xFE Kap\xFDs\xFD\r\n"));

    changed.pathFile = "Данные.txt";
    EXPECT_THROW(writeSettingsFile(ini, changed, *dp), IoError);
    EXPECT_EQ(fileText(), text);
}

// A save compares the file with what was loaded right before it writes: any
// change by someone else since (even one that keeps the size and the time, or
// the bytes) is left as it is, and the save says which file and what happened.
struct ChangedCase {
    const char* name;
    bool existsAtLoad;
    std::function<void(const QString&)> change; // nullptr: nothing changes
    const char* what;                           // in the refusal; nullptr: the save goes through
};

void PrintTo(const ChangedCase& c, std::ostream* os) {
    *os << c.name;
}

class ChangedOnDiskTest : public SettingsFileTest, public ::testing::WithParamInterface<ChangedCase> {};

void rewrite(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Gives the file the modification time it had.
void keepTime(const QString& path, const struct stat& before) {
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

struct stat statOf(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    return st;
}

TEST_P(ChangedOnDiskTest, SaveOverAChangedFileIsRefused) {
    const auto& c = GetParam();
    if (c.existsAtLoad)
        writeSettingsFile(ini, sampleValues(), *dp);
    const auto loaded = load();
    if (c.change)
        c.change(ini);
    const bool existed = QFileInfo::exists(ini);
    const QByteArray before = existed ? fileText() : QByteArray();
    SettingsValues v = loaded.values;
    v.pathFile = "degisti.txt";
    if (c.what == nullptr) {
        const std::string written = writeSettingsFile(ini, v, *dp, loaded.fingerprint);
        EXPECT_TRUE(fileText().contains("pathFile=degisti.txt"));
        EXPECT_EQ(written, load().fingerprint) << "what the next save compares with";
        v.pathFile = "yine.txt";
        writeSettingsFile(ini, v, *dp, written);
        EXPECT_TRUE(fileText().contains("pathFile=yine.txt"));
        return;
    }
    try {
        writeSettingsFile(ini, v, *dp, loaded.fingerprint);
        FAIL() << "saved over a changed file";
    } catch (const SettingsFileChanged& e) {
        const QString m = QString::fromUtf8(e.what());
        EXPECT_TRUE(m.contains(ini)) << e.what();
        EXPECT_TRUE(m.contains(QString::fromUtf8(c.what))) << e.what();
    }
    EXPECT_EQ(QFileInfo::exists(ini), existed);
    if (existed) {
        EXPECT_EQ(fileText(), before);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ChangedOnDiskTest,
    ::testing::Values(ChangedCase{"unchanged", true, nullptr, nullptr},
                      ChangedCase{"stillMissing", false, nullptr, nullptr},
                      ChangedCase{"edited", true,
                                  [](const QString& p) {
                                      QFile f(p);
                                      ASSERT_TRUE(f.open(QIODevice::Append));
                                      f.write("[EXTRA]\nkey=value\n");
                                  },
                                  "okunduktan sonra değişmiş"},
                      ChangedCase{"sameSizeAndTime", true,
                                  [](const QString& p) {
                                      const struct stat st = statOf(p);
                                      QFile f(p);
                                      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                                      QByteArray bytes = f.readAll();
                                      f.close();
                                      bytes.replace("127.0.0.1", "127.0.0.7");
                                      rewrite(p, bytes);
                                      keepTime(p, st);
                                  },
                                  "okunduktan sonra değişmiş"},
                      ChangedCase{"replacedBySameBytes", true,
                                  [](const QString& p) {
                                      const struct stat st = statOf(p);
                                      ASSERT_TRUE(QFile::copy(p, p + ".new"));
                                      keepTime(p + ".new", st);
                                      ASSERT_EQ(::rename(QFile::encodeName(p + ".new").constData(),
                                                         QFile::encodeName(p).constData()),
                                                0);
                                  },
                                  "okunduktan sonra değişmiş"},
                      ChangedCase{"removed", true, [](const QString& p) { ASSERT_TRUE(QFile::remove(p)); },
                                  "silinmiş ya da taşınmış"},
                      ChangedCase{"created", false,
                                  [](const QString& p) { rewrite(p, "[READERS]\ncount=1\n"); },
                                  "okunduğunda yoktu"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(SettingsFileTest, MoreTerminalsThanTheLimitAreRefusedBeforeWriting) {
    SettingsValues v = sampleValues();
    writeSettingsFile(ini, v, *dp);
    const QByteArray before = fileText();
    v.readers.resize(std::size_t(MaxTerminals) + 1);
    try {
        writeSettingsFile(ini, v, *dp);
        FAIL() << "10001 terminals were saved";
    } catch (const SettingsError& e) {
        EXPECT_NE(std::string(e.what()).find("10.000"), std::string::npos) << e.what();
    }
    EXPECT_EQ(fileText(), before);
}

TEST(SettingsFileName, IsTheExecutableWithIniExtension) {
    EXPECT_EQ(settingsFileFor("/opt/yoklama/bin/yoklama"), "/opt/yoklama/bin/yoklama.ini");
    EXPECT_EQ(settingsFileFor("/opt/x/Yoklama.exe"), "/opt/x/Yoklama.ini");
}

// Where an installed program keeps its users' settings: a user folder, with the
// file of the old place, beside the program, copied there once.
class SettingsPlaceTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString program() const { return tmp.path() + "/program/yoklama.exe"; }
    QString oldFile() const { return tmp.path() + "/program/yoklama.ini"; }
    QString user() const { return tmp.path() + "/user/Yoklama"; }
    void SetUp() override { ASSERT_TRUE(QDir().mkpath(tmp.path() + "/program")); }
    static void put(const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    static QByteArray bytesOf(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
    QStringList userFolderEntries() const {
        return QDir(user()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

TEST_F(SettingsPlaceTest, WithoutAUserFolderTheSettingsStayBesideTheProgram) {
    const SettingsPlace place = settingsPlaceFor(program(), QString());
    EXPECT_EQ(place.file, oldFile());
    EXPECT_EQ(place.folder, tmp.path() + "/program");
    EXPECT_TRUE(place.notice.isEmpty());
}

TEST_F(SettingsPlaceTest, ANewUserGetsTheUserFolderMadeForTheSettingsAndTheRecords) {
    const SettingsPlace place = settingsPlaceFor(program(), QDir::toNativeSeparators(user()));
    EXPECT_EQ(place.file, user() + "/yoklama.ini");
    EXPECT_EQ(place.folder, user());
    EXPECT_TRUE(place.notice.isEmpty()) << place.notice.toStdString();
    EXPECT_TRUE(QFileInfo(user()).isDir());
    EXPECT_FALSE(QFileInfo::exists(place.file)) << "the first save makes the file";

    // The first save of the window goes through.
    auto dp = platform::makeDataProtection(toPath(tmp.path() + "/key"));
    LoadedSettings loaded = readSettingsFile(place.file, QDir::toNativeSeparators(place.folder) + "/", *dp);
    EXPECT_EQ(loaded.values.path, QDir::toNativeSeparators(user()) + "/");
    writeSettingsFile(place.file, loaded.values, *dp, loaded.fingerprint);
    EXPECT_TRUE(QFileInfo::exists(place.file));
}

TEST_F(SettingsPlaceTest, TheOldFileIsCopiedOnceAndItsRecordsStayWhereTheyWent) {
    // A file of the old program that left the folders to the default (a hand-made
    // one, or one that never saw them), in code page 1254 as a Turkish Windows
    // keeps it, with CR LF.
    const QByteArray old = "[READERS]\r\ncount=1\r\n[READER_1]\r\nIP=127.0.0.1\r\nmodel=Quorvex\r\n"
                           "[INPUT]\r\ncsvFile=C:\\\xDE"
                           "irket\\liste.xls\r\n";
    put(oldFile(), old);
    const SettingsPlace first = settingsPlaceFor(program(), user());
    EXPECT_EQ(first.file, user() + "/yoklama.ini");
    EXPECT_TRUE(first.notice.isEmpty()) << first.notice.toStdString();
    EXPECT_EQ(bytesOf(oldFile()), old) << "the old file is left as it was";
    EXPECT_EQ(userFolderEntries(), QStringList{"yoklama.ini"}) << "no part file is left behind";

    auto dp = platform::makeDataProtection(toPath(tmp.path() + "/key"));
    const LoadedSettings copied = readSettingsFile(first.file, QDir::toNativeSeparators(user()) + "/", *dp);
    const QString oldFolder = QDir::toNativeSeparators(tmp.path() + "/program") + "/";
    EXPECT_EQ(copied.values.path, oldFolder);
    EXPECT_EQ(copied.values.backup, oldFolder);
    EXPECT_EQ(copied.values.csvFile, QString::fromUtf8("C:\\Şirket\\liste.xls"));
    ASSERT_EQ(copied.values.readers.size(), 1u);
    EXPECT_EQ(copied.values.readers[0].IP, "127.0.0.1");
    EXPECT_TRUE(copied.damage.isEmpty());
    const QByteArray copy = bytesOf(first.file);
    // Every old line is kept as it was, in its order (a save adds the keys
    // at their sections' ends and may separate sections by a blank line).
    qsizetype at = 0;
    for (const QByteArray& line : old.split('\n')) {
        at = copy.indexOf(line, at);
        ASSERT_NE(at, -1) << "lost or changed: " << line.toStdString() << " in " << copy.toStdString();
    }
    EXPECT_TRUE(copy.contains("\xDE")) << "the copy stays in the old file's code page";

    // From now on the user folder's file serves, whatever the old one becomes.
    put(oldFile(), "[READERS]\r\ncount=7\r\n");
    const QByteArray later = bytesOf(first.file);
    const SettingsPlace second = settingsPlaceFor(program(), user());
    EXPECT_EQ(second.file, first.file);
    EXPECT_EQ(bytesOf(second.file), later);
}

TEST_F(SettingsPlaceTest, AnOldFileThatNamesItsFoldersIsCopiedByteForByte) {
    const QByteArray old = "\xEF\xBB\xBF[OUTPUT]\r\npath=D:\\Bordro\\\r\nbackup=E:\\Yedek\\\r\n";
    put(oldFile(), old);
    const SettingsPlace place = settingsPlaceFor(program(), user());
    EXPECT_TRUE(place.notice.isEmpty()) << place.notice.toStdString();
    EXPECT_EQ(bytesOf(place.file), old);
}

TEST_F(SettingsPlaceTest, WhenTheUserFolderCannotBeUsedTheOldPlaceServesAndTheUserIsTold) {
    put(oldFile(), "[READERS]\r\ncount=1\r\n");
    // The user folder's place is taken by a file.
    ASSERT_TRUE(QDir().mkpath(tmp.path() + "/user"));
    put(user(), "not a folder");
    const SettingsPlace place = settingsPlaceFor(program(), user());
    EXPECT_EQ(place.file, oldFile());
    EXPECT_EQ(place.folder, tmp.path() + "/program");
    EXPECT_NE(place.notice.indexOf(QDir::toNativeSeparators(user())), -1) << place.notice.toStdString();
    EXPECT_NE(place.notice.indexOf(QDir::toNativeSeparators(oldFile())), -1) << place.notice.toStdString();
}

TEST_F(SettingsPlaceTest, ACopyThatCannotBeWrittenLeavesNoSettingsFileAndKeepsTheOldPlace) {
    put(oldFile(), "[READERS]\r\ncount=1\r\n");
    // The copy's part file cannot be made: a folder has its name.
    const QString part =
        user() + QStringLiteral("/yoklama.ini.kopya-%1").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(QDir().mkpath(part));
    const SettingsPlace place = settingsPlaceFor(program(), user());
    EXPECT_EQ(place.file, oldFile());
    EXPECT_FALSE(place.notice.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(user() + "/yoklama.ini"));
    EXPECT_EQ(bytesOf(oldFile()), "[READERS]\r\ncount=1\r\n");
}

TEST_F(SettingsPlaceTest, AnOldFileCutByANulByteIsNotCopiedWithoutWhatFollowsIt) {
    // Nothing after a NUL byte is read, so a copy that had a record folder
    // written into it would drop the rest: here the backup folder, which the
    // copy would then have sent beside the program, and a second terminal.
    QByteArray old("[READERS]\r\ncount=1\r\n[READER_1]\r\nIP=127.0.0.1\r\n[OUTPUT]\r\npath=D:\\Bordro\\\r\n");
    const qsizetype nul = old.size();
    old += '\0';
    old += "\r\nbackup=E:\\Yedek\\\r\n[READER_2]\r\nIP=127.0.0.2\r\n";
    put(oldFile(), old);
    const SettingsPlace place = settingsPlaceFor(program(), user());
    EXPECT_EQ(place.file, oldFile());
    EXPECT_EQ(place.folder, tmp.path() + "/program");
    EXPECT_NE(place.notice.indexOf(QStringLiteral("%1. baytta NUL").arg(nul + 1)), -1)
        << place.notice.toStdString();
    EXPECT_NE(place.notice.indexOf(QDir::toNativeSeparators(oldFile())), -1) << place.notice.toStdString();
    EXPECT_EQ(userFolderEntries(), QStringList{}) << "neither a settings file nor a part file";
    EXPECT_EQ(bytesOf(oldFile()), old);
    // The old place goes on telling the damage, as before.
    auto dp = platform::makeDataProtection(toPath(tmp.path() + "/key"));
    EXPECT_FALSE(
        readSettingsFile(place.file, QDir::toNativeSeparators(place.folder) + "/", *dp).damage.isEmpty());

    // With both folders before the byte, nothing is written into the copy: it
    // is the old file's bytes, and tells the same damage from the new place.
    QByteArray named("[OUTPUT]\r\npath=D:\\Bordro\\\r\nbackup=E:\\Yedek\\\r\n");
    named += '\0';
    named += "[READER_2]\r\nIP=127.0.0.2\r\n";
    put(oldFile(), named);
    const SettingsPlace second = settingsPlaceFor(program(), user());
    EXPECT_EQ(second.file, user() + "/yoklama.ini");
    EXPECT_TRUE(second.notice.isEmpty()) << second.notice.toStdString();
    EXPECT_EQ(bytesOf(second.file), named);
}

} // namespace
} // namespace yoklama
