#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <string>
#include <string_view>
#include <vector>

namespace yoklama {

// The log panel mLog: whole lines are appended, none is ever removed singly.
// Appends are cheap: lines are kept as UTF-8 in one growing buffer (a million
// record lines take about 40 MB) and gather in a pending batch that reaches the
// view in one insertion the next time the window processes its events. The view
// has uniform rows and only converts the rows it shows.
class LogPanel : public QListView {
    Q_OBJECT
public:
    explicit LogPanel(QWidget* parent = nullptr);

    void appendLine(std::string_view utf8Line);
    void appendLine(const QString& line) {
        const std::string utf8 = line.toStdString();
        appendLine(std::string_view(utf8));
    }
    void clear();
    // Hands the pending lines to the view now.
    void flush();

    qsizetype lineCount() const;
    QString line(qsizetype i) const;
    QStringList lines() const;

protected:
    // Ctrl+C copies the selected lines, in order, one per line.
    void keyPressEvent(QKeyEvent* e) override;

private:
    class Model;
    Model* m_model;
    bool m_flushQueued = false;
};

} // namespace yoklama
