#pragma once

#include <QLineEdit>
#include <QWidget>

class QToolButton;

namespace yoklama {

// A folder-chooser edit: a line of text and a button that picks a folder. A folder
// picked through the button gets a trailing separator, so that the file name
// appended to it lands inside the folder.
class DirectoryEdit : public QWidget {
    Q_OBJECT
public:
    explicit DirectoryEdit(QWidget* parent = nullptr);

    QString text() const { return m_edit->text(); }
    void setText(const QString& t) { m_edit->setText(t); }
    // The folder the chooser opens at.
    QString initialDir() const { return m_initialDir; }
    void setInitialDir(const QString& d) { m_initialDir = d; }
    QLineEdit* lineEdit() const { return m_edit; }
    // The button that opens the chooser.
    QToolButton* chooserButton() const { return m_button; }

private:
    void choose();

    QLineEdit* m_edit;
    QToolButton* m_button;
    QString m_initialDir;
};

} // namespace yoklama
