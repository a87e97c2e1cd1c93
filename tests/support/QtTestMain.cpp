// Runs GoogleTest inside the window's application object, under the offscreen
// platform, with the toolkit's and the system's texts in Turkish as the window
// has them.
#include "app/YoklamaApplication.h"
#include "language/TurkishTexts.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    yoklama::YoklamaApplication app(argc, argv);
    if (!yoklama::useTurkishTexts(app))
        return 3;
    return RUN_ALL_TESTS();
}
