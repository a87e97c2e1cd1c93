#pragma once

// What a dialog shows in words: its title, labels, buttons, tooltips, combo
// entries, the headers and cells of its views, the entries of the menus its
// edits and views open. For the checks that every word on screen is Turkish.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace yoklama::test {

// One text of a dialog, with where it was seen.
struct ShownText {
    QString where; // "button", "header", ...
    QString text;
    // A value of the computer's own (a file's name, size or date, a folder's
    // path): no word of the toolkit's.
    bool isData = false;
};

// The text as the operator reads it: without the mnemonic marks (&&
// stays one &), the shortcut after a tab, and the blanks around it.
inline QString asRead(QString text) {
    text = text.section(QLatin1Char('\t'), 0, 0);
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return text.trimmed();
}

namespace detail {

// A text without a letter (a view's row or section number) is no word.
inline void add(std::vector<ShownText>& out, const QString& where, const QString& text, bool isData = false) {
    const QString read = asRead(text);
    if (std::any_of(read.begin(), read.end(), [](QChar c) { return c.isLetter(); }))
        out.push_back({where, read, isData});
}

inline void addActions(std::vector<ShownText>& out, const QString& where, const QList<QAction*>& actions) {
    for (QAction* a : actions) {
        add(out, where, a->text());
        add(out, where + " tooltip", a->toolTip());
        if (a->menu() != nullptr)
            addActions(out, where, a->menu()->actions());
    }
}

inline void addView(std::vector<ShownText>& out, QAbstractItemView* view) {
    QAbstractItemModel* m = view->model();
    if (m == nullptr)
        return;
    // The headers, shown or reachable through the detail view's button.
    for (int c = 0; c < m->columnCount(view->rootIndex()); ++c)
        add(out, "header", m->headerData(c, Qt::Horizontal).toString());
    if (!view->isVisible())
        return;
    // In a file view only the type column holds the toolkit's words; the
    // names, sizes and dates belong to the computer. Elsewhere (the side bar)
    // a cell may be either: it is checked, never taken for a default.
    const bool files = qobject_cast<QFileSystemModel*>(m) != nullptr;
    for (int r = 0; r < m->rowCount(view->rootIndex()); ++r)
        for (int c = 0; c < m->columnCount(view->rootIndex()); ++c)
            add(out, QStringLiteral("cell %1").arg(c), m->index(r, c, view->rootIndex()).data().toString(),
                !files || c != 2);
}

} // namespace detail

// Every text the dialog shows or one click away shows.
inline std::vector<ShownText> shownTexts(QWidget* dialog) {
    std::vector<ShownText> out;
    detail::add(out, "title", dialog->windowTitle(), true);
    detail::addActions(out, "action", dialog->findChildren<QAction*>().toList());
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(dialog)) {
            if (auto* view = qobject_cast<QAbstractItemView*>(w))
                detail::addView(out, view);
            continue;
        }
        detail::add(out, "tooltip", w->toolTip());
        detail::add(out, "what's this", w->whatsThis());
        detail::addActions(out, "widget action", w->actions());
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            detail::add(out, "button", b->text());
        else if (auto* l = qobject_cast<QLabel*>(w))
            detail::add(out, "label", l->text());
        else if (auto* c = qobject_cast<QComboBox*>(w)) {
            for (int i = 0; i < c->count(); ++i)
                detail::add(out, "combo", c->itemText(i), c->itemText(i).contains(QLatin1Char('/')));
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            detail::add(out, "placeholder", e->placeholderText());
            const std::unique_ptr<QMenu> menu(e->createStandardContextMenu());
            detail::addActions(out, "edit menu", menu->actions());
        } else if (auto* v = qobject_cast<QAbstractItemView*>(w))
            detail::addView(out, v);
    }
    return out;
}

// A message box with a detail text shows a second wording of its detail
// button once that is pressed.
inline std::vector<ShownText> shownTextsWithDetails(QWidget* dialog) {
    std::vector<ShownText> out = shownTexts(dialog);
    auto* box = qobject_cast<QMessageBox*>(dialog);
    if (box == nullptr || box->detailedText().isEmpty())
        return out;
    for (QAbstractButton* b : box->buttons())
        if (box->buttonRole(b) == QMessageBox::ActionRole) {
            b->click();
            for (ShownText& t : shownTexts(dialog))
                out.push_back(std::move(t));
            b->click();
        }
    return out;
}

// While it lives, catches every dialog that is shown (modal or not: a message
// box, a file or folder chooser, an editor), keeps what it showed once its
// file views have listed their folder, and closes it: the message boxes in
// turn with the given buttons (the last one again for any further box; a box
// without that button is rejected), any other dialog rejected.
class DialogCatcher {
public:
    struct Caught {
        QString className;
        QString title;
        std::vector<ShownText> texts;
        bool listed; // a file chooser's views had listed their folder
    };

    explicit DialogCatcher(std::vector<QMessageBox::StandardButton> answers) : m_answers(std::move(answers)) {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { catchShown(); });
        m_timer.start();
    }
    DialogCatcher(const DialogCatcher&) = delete;
    DialogCatcher& operator=(const DialogCatcher&) = delete;

    const std::vector<Caught>& caught() const { return m_caught; }

private:
    void catchShown() {
        if (m_busy)
            return;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(w);
            if (dialog == nullptr || !dialog->isVisible() || dialog->property("caught").toBool())
                continue;
            dialog->setProperty("caught", true);
            m_busy = true;
            QPointer<QDialog> guard(dialog);
            const bool listed = waitForFiles(dialog);
            if (guard != nullptr) {
                m_caught.push_back({QString::fromLatin1(dialog->metaObject()->className()),
                                    dialog->windowTitle(), shownTextsWithDetails(dialog), listed});
                close(dialog);
            }
            m_busy = false;
        }
    }
    // How many entries a chooser's file view lists once each has its type;
    // -1 while one has none yet.
    static int typedEntries(QDialog* dialog) {
        for (auto* v : dialog->findChildren<QAbstractItemView*>()) {
            auto* files = qobject_cast<QFileSystemModel*>(v->model());
            if (!v->isVisible() || files == nullptr)
                continue;
            const int rows = files->rowCount(v->rootIndex());
            for (int r = 0; r < rows; ++r)
                if (files->index(r, 2, v->rootIndex()).data().toString().isEmpty())
                    return -1;
            return rows;
        }
        return -1;
    }
    static bool waitForFiles(QDialog* dialog) {
        if (qobject_cast<QFileDialog*>(dialog) == nullptr)
            return true;
        // The file system model lists a folder, a few entries at a time, and
        // then learns each entry's type, in a thread of its own: the listing
        // is complete once it stays the same for a while.
        int before = -1;
        for (int waited = 0; waited < 3000; waited += 100) {
            QTest::qWait(100);
            const int now = typedEntries(dialog);
            if (now > 0 && now == before)
                return true;
            before = now;
        }
        return false;
    }
    void close(QDialog* dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(dialog); box != nullptr && !m_answers.empty()) {
            const auto answer = m_answers[std::min(m_nextAnswer++, m_answers.size() - 1)];
            if (QAbstractButton* b = box->button(answer)) {
                b->click();
                return;
            }
        }
        dialog->reject();
    }

    QTimer m_timer;
    std::vector<QMessageBox::StandardButton> m_answers;
    std::size_t m_nextAnswer = 0;
    std::vector<Caught> m_caught;
    bool m_busy = false;
};

} // namespace yoklama::test
