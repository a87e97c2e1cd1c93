#pragma once

// The files of a conversion test: a settings file whose [INPUT] names the two
// inputs and whose [OUTPUT] puts data.txt and backup.txt in the test folder,
// and the fixtures of tests/data/convert.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

namespace yoklama::test {

inline QByteArray conversionSettings(const QString& folder, const QString& sheet, const QString& text) {
    return QStringLiteral("[READERS]\ncount=0\n[OUTPUT]\npath=%1/\npathFile=data.txt\nbackup=%1/\n"
                          "backupFile=backup.txt\n[INPUT]\ncsvFile=%2\ntxtFile=%3\ncsvFilePath=%1/\n")
        .arg(folder, sheet, text)
        .toUtf8();
}

inline void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size()) << path.toStdString();
}

} // namespace yoklama::test
