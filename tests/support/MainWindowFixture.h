#pragma once

#include "app/TfrmMain.h"
#include "platform/DataProtection.h"
#include "qtpath/QtPath.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace yoklama::test {

// A main window over a settings file in a temporary folder, with its own key.
class MainWindowFixture : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString ini = dir.filePath("yoklama.ini");
    std::shared_ptr<platform::DataProtection> protection =
        platform::makeDataProtection(toPath(dir.filePath("key")));
    QStringList warnings;                                    // the texts of the warnings told, in order
    QList<SettingsWarningKind> warningKinds;                 // and their kinds
    std::shared_ptr<platform::ControlFactory> controls;      // empty: the registered controls
    std::shared_ptr<platform::AutomationFactory> automation; // empty: the registered servers

    void writeIni(const QByteArray& text) {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    QByteArray iniText() const {
        QFile f(ini);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    std::unique_ptr<TfrmMain> makeWindow() {
        MainWindowOptions o{ini,
                            dir.path() + "/",
                            protection,
                            [this](const SettingsWarnings& told) {
                                for (const SettingsWarning& w : told) {
                                    warnings << w.text;
                                    warningKinds << w.kind;
                                }
                            },
                            controls,
                            automation};
        return std::make_unique<TfrmMain>(o);
    }
};

} // namespace yoklama::test
