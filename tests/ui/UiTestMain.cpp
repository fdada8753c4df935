#include <QApplication>

#include <gtest/gtest.h>

// Window tests need a QApplication; without a display they use the offscreen platform, also when
// ctest lists the tests before it sets the test environment.
int main(int argc, char* argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
