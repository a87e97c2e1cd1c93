#include "language/TurkishTexts.h"

#include "platform/Process.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

namespace yoklama {
namespace {

// The toolkit's Turkish file was made for an older toolkit that kept some
// texts under another context: the type column of the file choosers
// ("Folder") asks the file icon provider, whose texts the file still keeps
// under the file dialog's name. Asked for such a context, this translator
// answers with the toolkit's translation of the older one; any other text it
// leaves to the translators below it.
class MovedContextTranslator : public QTranslator {
public:
    MovedContextTranslator(const QTranslator& toolkit, QObject* parent)
        : QTranslator(parent), m_toolkit(toolkit) {}

    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override {
        const char* older = olderContext(context);
        return older == nullptr ? QString() : m_toolkit.translate(older, sourceText, disambiguation, n);
    }
    bool isEmpty() const override { return false; }

private:
    static const char* olderContext(const char* context) {
        static constexpr struct {
            const char* now;
            const char* before;
        } Moved[] = {{"QAbstractFileIconProvider", "QFileDialog"}};
        for (const auto& m : Moved)
            if (qstrcmp(context, m.now) == 0)
                return m.before;
        return nullptr;
    }

    const QTranslator& m_toolkit;
};

} // namespace

bool useTurkishTexts(QCoreApplication& app) {
    auto* toolkit = new QTranslator(&app);
    if (!toolkit->load(QStringLiteral(":/yoklama/translations/qtbase_tr.qm"))) {
        delete toolkit;
        return false;
    }
    QCoreApplication::installTranslator(toolkit);
    // Installed last, asked first.
    QCoreApplication::installTranslator(new MovedContextTranslator(*toolkit, &app));
    // Our own code names its locale where it formats a number or a date (the
    // record lines take the computer's regional settings); the default only
    // reaches the toolkit's dialogs: the file types' names in the choosers.
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    platform::showSystemMessagesInTurkish();
    return true;
}

} // namespace yoklama
