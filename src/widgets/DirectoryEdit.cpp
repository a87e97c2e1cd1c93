#include "widgets/DirectoryEdit.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QToolButton>

namespace yoklama {

DirectoryEdit::DirectoryEdit(QWidget* parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_button(new QToolButton(this)) {
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(2);
    lay->addWidget(m_edit);
    lay->addWidget(m_button);
    m_button->setText(QStringLiteral("…"));
    m_button->setToolTip(QStringLiteral("Klasör seç"));
    connect(m_button, &QToolButton::clicked, this, &DirectoryEdit::choose);
}

void DirectoryEdit::choose() {
    const QString start = m_edit->text().isEmpty() ? m_initialDir : m_edit->text();
    QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("Klasör seçin"), start);
    if (dir.isEmpty())
        return;
    dir = QDir::toNativeSeparators(dir);
    if (!dir.endsWith(QDir::separator()))
        dir += QDir::separator();
    m_edit->setText(dir);
    m_initialDir = dir;
}

} // namespace yoklama
