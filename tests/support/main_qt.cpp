#include "support/test_support.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define ORVIK_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVIK_LEAK_CHECK 1
#endif
#endif
#ifdef ORVIK_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

// Tests of Qt layers run inside a QApplication (offscreen platform under ctest),
// so widgets, fonts and queued invocations work as in the programs.
int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    const int status = RUN_ALL_TESTS();
    if (testsupport::saneTestBackendUsed()) {
        // See saneTestBackendUsed: leaks are still checked, but no library destructor runs.
#ifdef ORVIK_LEAK_CHECK
        __lsan_do_leak_check();
#endif
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}
