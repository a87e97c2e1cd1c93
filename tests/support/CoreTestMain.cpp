// Runs GoogleTest inside a core application object, with the toolkit's and the
// system's texts in Turkish as the programs have them.
#include "language/TurkishTexts.h"

#include <QCoreApplication>
#include <csignal>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    if (!yoklama::useTurkishTexts(app))
        return 3;
    return RUN_ALL_TESTS();
}
