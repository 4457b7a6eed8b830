#pragma once

#include "lan/lansandbox.h"
#include "lan/virtuallan.h"

#include <QCoreApplication>
#include <QTest>

// main() of a Qt Test program whose tests use the virtual LAN: the sandbox
// is entered before the application (and any thread) exists. Use
// ZUVO_LAN_TEST_MAIN_WITH(TestObject, QApplication) for widget tests.
#define ZUVO_LAN_TEST_MAIN_WITH(TestObject, AppClass)                                                        \
    int main(int argc, char* argv[])                                                                         \
    {                                                                                                        \
        LanSandbox::enter();                                                                                 \
        AppClass app(argc, argv);                                                                            \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return LanSandbox::exitCode(QTest::qExec(&tc, argc, argv));                                          \
    }

#define ZUVO_LAN_TEST_MAIN(TestObject) ZUVO_LAN_TEST_MAIN_WITH(TestObject, QCoreApplication)

// First line of a test that needs the LAN: skips with the reason where the
// sandbox could not be entered (not root), and the program then reports skipped.
#define ZUVO_REQUIRE_LAN()                                                                                   \
    do {                                                                                                     \
        if (!LanSandbox::active()) {                                                                         \
            LanSandbox::noteSkipped();                                                                       \
            QSKIP(qPrintable(QStringLiteral("virtual LAN unavailable: ") + LanSandbox::reason()));           \
        }                                                                                                    \
    } while (false)
