#include "app/TfrmMain.h"
#include "app/YoklamaApplication.h"
#include "language/TurkishTexts.h"
#include "platform/DataProtection.h"
#include "platform/Process.h"

#include <QDir>
#include <QMessageBox>

int main(int argc, char** argv) {
    yoklama::YoklamaApplication app(argc, argv);
    yoklama::useTurkishTexts(app);
    yoklama::platform::reportFileSizeLimitAsError();
    yoklama::MainWindowOptions options;
    const yoklama::SettingsPlace place =
        yoklama::settingsPlaceFor(QCoreApplication::applicationFilePath(),
                                  QString::fromStdString(yoklama::platform::userSettingsFolder()));
    options.settingsFile = place.file;
    options.exeFolder = QDir::toNativeSeparators(place.folder) + QDir::separator();
    options.protection = yoklama::platform::makeDataProtection();
    if (!place.notice.isEmpty())
        QMessageBox::warning(nullptr, QStringLiteral("Ayar klasörü"), place.notice);
    yoklama::TfrmMain window(std::move(options));
    window.show();
    return yoklama::YoklamaApplication::exec();
}
