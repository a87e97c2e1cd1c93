#include "app/TfrmMain.h"
#include "app/YoklamaApplication.h"
#include "language/TurkishTexts.h"
#include "platform/DataProtection.h"
#include "platform/Process.h"

#include <QDir>

int main(int argc, char** argv) {
    yoklama::YoklamaApplication app(argc, argv);
    yoklama::useTurkishTexts(app);
    yoklama::platform::reportFileSizeLimitAsError();
    yoklama::MainWindowOptions options;
    options.settingsFile = yoklama::settingsFileFor(QCoreApplication::applicationFilePath());
    options.exeFolder = QDir::toNativeSeparators(QCoreApplication::applicationDirPath()) + QDir::separator();
    options.protection = yoklama::platform::makeDataProtection();
    yoklama::TfrmMain window(std::move(options));
    window.show();
    return yoklama::YoklamaApplication::exec();
}
