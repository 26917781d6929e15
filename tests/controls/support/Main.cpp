// The main of every test program that opens windows. They are drawn off screen unless QT_QPA_PLATFORM says otherwise.
#include <gtest/gtest.h>

#include <QApplication>

#include "controls/Appearance.h"

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QT_LOGGING_RULES", "default.warning=false", 0);
    const QApplication application(argc, argv);
    ql::SetUpAppearance();
    return RUN_ALL_TESTS();
}
