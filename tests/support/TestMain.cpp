// Test entry shared by every test program: the offscreen platform for windows,
// and one temporary environment for the whole run so that no test reaches the
// folders of the person running it.

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#ifdef ORVO_TEST_GUI
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    orvo::test::TestEnvironment environment;
    return RUN_ALL_TESTS();
}
