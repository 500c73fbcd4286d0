#include "support/process_end.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

// The probe session and QCoro's waiting need a Qt application object on the main thread.
int main(int argc, char *argv[]) {
    int result = 0;
    {
        QCoreApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    tavero::test::endTestProcess(result);
}
