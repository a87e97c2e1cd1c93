// Runs GoogleTest inside a core application object.
#include <QCoreApplication>
#include <csignal>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
