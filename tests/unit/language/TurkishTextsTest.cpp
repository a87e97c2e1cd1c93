#include "language/TurkishTexts.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <gtest/gtest.h>
#include <locale.h>
#include <system_error>

namespace yoklama {
namespace {

struct ToolkitText {
    const char* context;
    const char* source;
    const char* turkish;
};
void PrintTo(const ToolkitText& t, std::ostream* os) {
    *os << t.context << ": " << t.source;
}

class ToolkitTextTest : public ::testing::TestWithParam<ToolkitText> {};

// The toolkit's texts the programs show come from its Turkish translation built
// into them, whatever the environment's language (the tests run under C).
TEST_P(ToolkitTextTest, IsTurkish) {
    const ToolkitText& t = GetParam();
    EXPECT_EQ(QCoreApplication::translate(t.context, t.source).toStdString(), t.turkish);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ToolkitTextTest,
    ::testing::Values(
        ToolkitText{"QPlatformTheme", "&Yes", "&Evet"}, ToolkitText{"QPlatformTheme", "&No", "&Hayır"},
        ToolkitText{"QPlatformTheme", "OK", "Tamam"}, ToolkitText{"QPlatformTheme", "Cancel", "İptal"},
        ToolkitText{"QMessageBox", "Show Details...", "Ayrıntıları Göster..."},
        ToolkitText{"QFileDialog", "Look in:", "Arama konumu:"},
        ToolkitText{"QFileSystemModel", "Date Modified", "Değiştirilme Tarihi"},
        ToolkitText{"QSaveFile", "Existing file %1 is not writable", "Mevcut %1 dosyası yazılabilir değil"},
        ToolkitText{"QCommandLineParser", "Missing value after '%1'.", "'%1' sonrası değer eksik."},
        // Asked under the context of today's toolkit, kept in the
        // translation under the older one.
        ToolkitText{"QAbstractFileIconProvider", "Folder", "Klasör"},
        ToolkitText{"QAbstractFileIconProvider", "Shortcut", "Kısayol"},
        // A text nobody translates stays as it is.
        ToolkitText{"QAbstractFileIconProvider", "Yoklama", "Yoklama"},
        ToolkitText{"Yoklama", "Folder", "Folder"}),
    [](const auto& p) {
        std::string name = std::string(p.param.context) + "_" + p.param.source;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name + "_" + std::to_string(p.index);
    });

TEST(TurkishTextsTest, TheToolkitsDefaultLocaleIsTurkish) {
    EXPECT_EQ(QLocale().language(), QLocale::Turkish);
    // Our own texts format no number through it; what the toolkit does with it:
    EXPECT_EQ(QLocale().toString(10000).toStdString(), "10.000");
}

// The system's error texts that end up in a reason (a refused connection, a full
// disk) are its Turkish ones, also through the standard library's error
// categories, wherever the system has them; the environment's time and number
// settings stay as they were.
TEST(TurkishTextsTest, SystemErrorTextsAreTurkishWhereTheSystemHasThem) {
    const locale_t turkish = newlocale(LC_MESSAGES_MASK, "tr_TR.UTF-8", static_cast<locale_t>(nullptr));
    if (turkish == static_cast<locale_t>(nullptr) ||
        !QFile::exists("/usr/share/locale/tr/LC_MESSAGES/libc.mo"))
        GTEST_SKIP()
            << "no Turkish system messages here (tr_TR.UTF-8 and libc-l10n, scripts/install-deps.sh)";
    freelocale(turkish);
    EXPECT_STREQ(std::strerror(ECONNREFUSED), "Bağlantı reddedildi");
    EXPECT_EQ(std::system_category().message(ENOSPC), "Aygıt üzerinde boş yer yok");
    EXPECT_EQ(std::generic_category().message(ENOENT), "Böyle bir dosya ya da dizin yok");
    EXPECT_STRNE(std::setlocale(LC_TIME, nullptr), "tr_TR.UTF-8") << "the test runs under the C locale";
}

// Asked twice (a second application object in one process), the texts stay
// the same and no translator answers for another.
TEST(TurkishTextsTest, ASecondCallChangesNothing) {
    ASSERT_TRUE(useTurkishTexts(*QCoreApplication::instance()));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes").toStdString(), "&Evet");
    EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "Folder").toStdString(), "Klasör");
}

} // namespace
} // namespace yoklama
