#include "app/LogPanel.h"

#include <QScrollBar>
#include <QTimer>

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
        return m_lines[static_cast<std::size_t>(index.row())];
    }

    void append(const QString& line) { m_lines.push_back(line); }
    bool hasPending() const { return m_shown < m_lines.size(); }
    void publish() {
        if (!hasPending())
            return;
        beginInsertRows({}, static_cast<int>(m_shown), static_cast<int>(m_lines.size()) - 1);
        m_shown = m_lines.size();
        endInsertRows();
    }
    void reset() {
        beginResetModel();
        m_lines.clear();
        m_shown = 0;
        endResetModel();
    }
    const std::vector<QString>& all() const { return m_lines; }

private:
    std::vector<QString> m_lines;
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

void LogPanel::appendLine(const QString& line) {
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

void LogPanel::clear() {
    m_model->reset();
}

qsizetype LogPanel::lineCount() const {
    return static_cast<qsizetype>(m_model->all().size());
}

QString LogPanel::line(qsizetype i) const {
    return m_model->all()[static_cast<std::size_t>(i)];
}

QStringList LogPanel::lines() const {
    return QStringList(m_model->all().begin(), m_model->all().end());
}

} // namespace yoklama
