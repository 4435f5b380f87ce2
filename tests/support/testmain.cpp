#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
    // Windows are driven headlessly; must be set before the application object exists.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
