#include "app/SettingsWarningBoxes.h"

#include <QLocale>
#include <QMessageBox>
#include <utility>

namespace yoklama {
namespace {

// One message box of held warnings: what it reports, in the order shown.
struct WarningBox {
    QString caption;
    QStringList lead;  // always in the box's text: the password key's refusal
    QStringList items; // the list: whole in the text while short, else summed up
    QStringList notes; // after the list or its sum: that the file will not be saved
    QString (*summary)(qsizetype count);
};

// Beyond this many items the box sums the list up and holds it in a scrollable
// detail, so that it fits a small screen whatever the count (ten thousand
// passwords that cannot be read would make a box far taller than any screen).
constexpr qsizetype WholeListLimit = 3;

QString count(qsizetype n) {
    return QLocale(QLocale::Turkish).toString(n);
}

// The text and the detail of a box, once its warnings are in.
std::pair<QString, QString> boxTexts(const WarningBox& box) {
    QStringList text = box.lead;
    QString details;
    if (box.items.size() <= WholeListLimit) {
        text += box.items;
    } else {
        text << box.summary(box.items.size());
        details = box.items.join(QLatin1Char('\n'));
    }
    const QString body = text.join(QLatin1Char('\n'));
    const QString notes = box.notes.join(QLatin1Char('\n'));
    return {body.isEmpty() || notes.isEmpty() ? body + notes : body + QStringLiteral("\n\n") + notes,
            details};
}

} // namespace

void showSettingsWarnings(QWidget* parent, const SettingsWarnings& warnings) {
    WarningBox unreadable{QStringLiteral("Ayar dosyası okunamadı"), {}, {}, {}, [](qsizetype n) {
                              return QStringLiteral("Ayar dosyası olduğu gibi okunamadı: %1 sorun bulundu; "
                                                    "ayrıntılar aşağıda.")
                                  .arg(count(n));
                          }};
    WarningBox changed{
        QStringLiteral("Ayarlar kaydedilmeyecek"), {}, {}, {}, [](qsizetype n) {
            return QStringLiteral("Ayar dosyası kaydedilmedi (%1 uyarı); ayrıntılar aşağıda.").arg(count(n));
        }};
    WarningBox passwords{QStringLiteral("Terminal şifresi"), {}, {}, {}, [](qsizetype n) {
                             return QStringLiteral("%1 terminalin şifresi okunamadı; şifreleri 0 alındı, "
                                                   "dosyadaki şifreleri yeni şifre girilene kadar korunur. "
                                                   "Ayrıntılar aşağıda.")
                                 .arg(count(n));
                         }};
    QStringList notSaved;
    for (const SettingsWarning& w : warnings) {
        switch (w.kind) {
        case SettingsWarningKind::Damage:
            unreadable.items << w.text;
            break;
        case SettingsWarningKind::Changed:
            changed.items << w.text;
            break;
        case SettingsWarningKind::PasswordKey:
            passwords.lead << w.text;
            break;
        case SettingsWarningKind::Password:
            passwords.items << w.text;
            break;
        case SettingsWarningKind::NotSaved:
            notSaved << w.text;
            break;
        }
    }
    // What the file's not being saved means goes with the reason it is not.
    (unreadable.items.isEmpty() ? changed : unreadable).notes = notSaved;
    for (const WarningBox* box : {&unreadable, &changed, &passwords}) {
        const auto [text, details] = boxTexts(*box);
        if (text.isEmpty())
            continue;
        QMessageBox shown(QMessageBox::Warning, box->caption, text, QMessageBox::Ok, parent);
        shown.setDetailedText(details);
        shown.exec();
    }
}

} // namespace yoklama
