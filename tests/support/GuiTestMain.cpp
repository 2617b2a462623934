#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QApplication>

// The window tests: a QApplication on the offscreen platform.
int main(int argc, char **argv)
{
    const auto home = TestEnvironment::isolateFromUserFolders();
    if (!home)
        return 2;
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
