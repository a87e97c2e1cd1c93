#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <vector>

namespace yoklama {

// The log panel mLog: whole lines are appended, none is ever removed singly.
// Appends are cheap: lines gather in a pending batch that reaches the view in one
// insertion the next time the window processes its events, so a collection that
// logs every record does not slow down the record loop, and the view only lays
// out the rows it shows.
class LogPanel : public QListView {
    Q_OBJECT
public:
    explicit LogPanel(QWidget* parent = nullptr);

    void appendLine(const QString& line);
    void clear();
    // Hands the pending lines to the view now.
    void flush();

    qsizetype lineCount() const;
    QString line(qsizetype i) const;
    QStringList lines() const;

private:
    class Model;
    Model* m_model;
    bool m_flushQueued = false;
};

} // namespace yoklama
