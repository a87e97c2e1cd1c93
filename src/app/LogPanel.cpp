#include "app/LogPanel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTimer>
#include <algorithm>

namespace yoklama {

class LogPanel::Model : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_shown);
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        return line(static_cast<std::size_t>(index.row()));
    }

    void append(std::string_view l) {
        m_text.append(l);
        m_ends.push_back(m_text.size());
    }
    std::size_t size() const { return m_ends.size(); }
    QString line(std::size_t i) const {
        const std::size_t begin = i == 0 ? 0 : m_ends[i - 1];
        return QString::fromUtf8(m_text.data() + begin, static_cast<qsizetype>(m_ends[i] - begin));
    }
    bool hasPending() const { return m_shown < m_ends.size(); }
    void publish() {
        if (!hasPending())
            return;
        beginInsertRows({}, static_cast<int>(m_shown), static_cast<int>(m_ends.size()) - 1);
        m_shown = m_ends.size();
        endInsertRows();
    }
    void reset() {
        beginResetModel();
        m_text.clear();
        m_ends.clear();
        m_shown = 0;
        endResetModel();
    }

private:
    std::string m_text;
    std::vector<std::size_t> m_ends; // end offset of each line in m_text
    std::size_t m_shown = 0;
};

LogPanel::LogPanel(QWidget* parent) : QListView(parent), m_model(new Model(this)) {
    setObjectName(QStringLiteral("mLog"));
    setModel(m_model);
    setUniformItemSizes(true);
    setLayoutMode(QListView::SinglePass);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setFont(QFont(QStringLiteral("Monospace")));
}

void LogPanel::appendLine(std::string_view line) {
    m_model->append(line);
    if (!m_flushQueued) {
        m_flushQueued = true;
        QTimer::singleShot(0, this, &LogPanel::flush);
    }
}

void LogPanel::flush() {
    m_flushQueued = false;
    if (!m_model->hasPending())
        return;
    const bool atBottom = verticalScrollBar()->value() == verticalScrollBar()->maximum();
    m_model->publish();
    if (atBottom)
        scrollToBottom();
}

void LogPanel::keyPressEvent(QKeyEvent* e) {
    if (!e->matches(QKeySequence::Copy)) {
        QListView::keyPressEvent(e);
        return;
    }
    QModelIndexList rows = selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList text;
    text.reserve(rows.size());
    for (const QModelIndex& i : rows)
        text << m_model->line(static_cast<std::size_t>(i.row()));
    QGuiApplication::clipboard()->setText(text.join(QLatin1Char('\n')));
}

void LogPanel::clear() {
    m_model->reset();
}

qsizetype LogPanel::lineCount() const {
    return static_cast<qsizetype>(m_model->size());
}

QString LogPanel::line(qsizetype i) const {
    return m_model->line(static_cast<std::size_t>(i));
}

QStringList LogPanel::lines() const {
    QStringList out;
    out.reserve(lineCount());
    for (std::size_t i = 0; i < m_model->size(); ++i)
        out << m_model->line(i);
    return out;
}

} // namespace yoklama
