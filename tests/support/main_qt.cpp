#include <QApplication>
#include <gtest/gtest.h>

// Tests of Qt layers run inside a QApplication (offscreen platform under ctest),
// so widgets, fonts and queued invocations work as in the programs.
int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
