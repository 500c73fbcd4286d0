#include <gtest/gtest.h>

#include <QCoreApplication>

// The probe session and QCoro's waiting need a Qt application object on the main thread.
int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
