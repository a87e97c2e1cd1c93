// Runs GoogleTest inside the window's application object, under the offscreen platform.
#include "app/YoklamaApplication.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    yoklama::YoklamaApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
