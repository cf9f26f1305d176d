// The line library made behind the splash: once, when the event loop turns,
// or at once when the main window asks first; never after its owner is gone.
#include "startup/LazySerialLibrary.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

TEST(LazySerialLibrary, MadeOnceWhicheverComesFirst) {
    struct Case {
        const char* what;
        bool soon, turn;
    } cases[] = {
        {"made when the loop turns, then asked", true, true},
        {"asked before the loop turns", true, false},
        {"asked without being queued", false, false},
    };
    for (const Case& c : cases) {
        startup::LazySerialLibrary library(QStringLiteral("kv27-line-library-test"));
        if (c.soon) library.MakeSoon();
        if (c.turn) QCoreApplication::processEvents();
        serial::SerialLibrary* first = &library.Get();
        QCoreApplication::processEvents();
        EXPECT_EQ(&library.Get(), first) << c.what;
    }
}

TEST(LazySerialLibrary, AQueuedMakingDiesWithItsOwner) {
    {
        startup::LazySerialLibrary library(QStringLiteral("kv27-line-library-test"));
        library.MakeSoon();
    }
    QCoreApplication::processEvents();  // under the sanitizers, a use after free would end the test here
    SUCCEED();
}

}  // namespace
