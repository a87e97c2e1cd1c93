#pragma once

// Running yoklama-cli as a child process against termsim, in a temporary folder.
#include "support/Termsim.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>
#include <gtest/gtest.h>
#include <vector>

namespace yoklama::test {

struct CliRun {
    int exitCode = -1;
    QString out;
    QString err;
};

struct CliReader {
    int siraNo;
    QString model;
    int device;
    std::size_t sim; // index of the emulated terminal
};

class CliFixture : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString ini = dir.filePath("yoklama.ini");

    void writeSettings(const Termsim& sim, const std::vector<CliReader>& readers,
                       const QString& extraOutput = {}) {
        QString text =
            QStringLiteral("[READERS]\ncount=%1\n[OUTPUT]\npath=%2/\npathFile=data.txt\nbackup=%2/\n"
                           "backupFile=backup.txt\n%3\n")
                .arg(readers.size())
                .arg(dir.path(), extraOutput);
        int n = 1;
        for (const auto& r : readers) {
            text += QStringLiteral("[READER_%1]\nsiraNo=%2\nIP=%3\nPort=%4\ncihazId=%5\nsifre=0\nmodel=%6\n")
                        .arg(n++)
                        .arg(r.siraNo)
                        .arg(sim.at(r.sim).host)
                        .arg(sim.at(r.sim).port)
                        .arg(r.device)
                        .arg(r.model);
        }
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }

    // Replaces a text of the settings file (for an output path, a password).
    void editSettings(const QString& from, const QString& to) {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(f.readAll());
        f.close();
        ASSERT_TRUE(text.contains(from)) << from.toStdString();
        text.replace(from, to);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }
    // Points the data file at folder + name (the settings hold the test folder's).
    void dataFileAt(const QString& folder, const QString& name) {
        editSettings("path=" + dir.path() + "/\npathFile=data.txt", "path=" + folder + "\npathFile=" + name);
    }

    // Starts a program (yoklama-cli itself, or a wrapper that runs it) with the
    // test's environment.
    void start(QProcess& p, const QString& program, const QStringList& args, const QStringList& env = {}) {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        for (const auto& kv : env)
            e.insert(kv.section('=', 0, 0), kv.section('=', 1));
        p.setProcessEnvironment(e);
        p.start(program, args);
    }
    static CliRun finish(QProcess& p) {
        CliRun r;
        if (!p.waitForFinished(120000))
            return r;
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }
    static QString cliPath() { return test::binDir() + "/yoklama-cli"; }
    CliRun run(const QString& program, const QStringList& args, const QStringList& env = {}) {
        QProcess p;
        start(p, program, args, env);
        return finish(p);
    }
    CliRun cli(QStringList args, const QStringList& env = {}) { return run(cliPath(), args, env); }
    // Runs yoklama-cli with args in a private mount namespace where a tmpfs of
    // the given size ("8k") is mounted on folder (filled up first when full),
    // then copies the named files from it beside the settings file: a disk
    // that is full for the files in that folder only. Exit code 77 when this
    // machine gives no mount namespace.
    CliRun cliOnTmpfs(const QString& folder, const QString& size, bool full, const QStringList& copy,
                      const QStringList& args, const QStringList& env = {}) {
        const QString script =
            QStringLiteral("folder=$1 size=$2 full=$3 out=$4 copy=$5; shift 5\n"
                           "mount -t tmpfs -o size=$size yoklama-test \"$folder\" || exit 77\n"
                           "[ \"$full\" = 1 ] && cat /dev/zero > \"$folder/filler\" 2>/dev/null\n"
                           "\"$@\"; rc=$?\n"
                           "for f in $copy; do [ -e \"$folder/$f\" ] && cp \"$folder/$f\" \"$out/\"; done\n"
                           "exit $rc\n");
        return run("unshare",
                   QStringList{"--mount", "--propagation", "private", "sh", "-c", script, "sh", folder, size,
                               full ? "1" : "0", dir.path(), copy.join(' '), cliPath()} +
                       args,
                   env);
    }
    CliRun collect(QStringList extra = {}, const QStringList& env = {}) {
        return cli(QStringList{"collect", "--settings", ini} + extra, env);
    }
    QByteArray file(const QString& name) const {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};

// The lines a terminal's stored records must give, formatted here with the C
// library from the emulator's own account of its records.
inline QByteArray expectedLines(const QJsonObject& state, int siraNo, bool ten, bool seconds) {
    QByteArray out;
    char buf[128];
    for (const auto& v : state["records"].toArray()) {
        const QJsonObject r = v.toObject();
        const QStringList t = r["time"].toString().split(QRegularExpression("[-T:]"));
        const int sec = seconds ? t[5].toInt() : 0;
        if (ten)
            std::snprintf(buf, sizeof buf, "%.3d,%.10d,%d,%.4d/%.2d/%.2d,%.2d:%.2d:%.2d\r\n", siraNo,
                          r["person"].toInt(), siraNo, t[0].toInt(), t[1].toInt(), t[2].toInt(), t[3].toInt(),
                          t[4].toInt(), sec);
        else
            std::snprintf(buf, sizeof buf, "%.3d,%.6d,%.2d,%.4d/%.2d/%.2d,%.2d:%.2d:%.2d\r\n", siraNo,
                          r["person"].toInt(), siraNo, t[0].toInt(), t[1].toInt(), t[2].toInt(), t[3].toInt(),
                          t[4].toInt(), sec);
        out += buf;
    }
    return out;
}

} // namespace yoklama::test
