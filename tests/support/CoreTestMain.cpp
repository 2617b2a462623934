#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

// The core tests run without any window system, as the command line does.
int main(int argc, char **argv)
{
    const auto home = TestEnvironment::isolateFromUserFolders();
    if (!home)
        return 2;
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
