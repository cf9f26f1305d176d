// The line library made behind the splash: once, when the event loop turns,
// or at once when the main window asks first; never after its owner is gone.
// When it was made shows in the [Ports] map it holds: the settings as they
// were at that moment.
#include "startup/LazySerialLibrary.h"

#include "platform/SettingsStore.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstddef>
#include <new>

namespace {

const QString kApp = QStringLiteral("kv27-line-library-test");
constexpr int kCom = 7;
const char* const kBefore = "/dev/kv27-before";
const char* const kAfter = "/dev/kv27-after";

void MapCom(const char* device) {
    platform::SettingsStore::SaveSetting(kApp, QStringLiteral("Ports"), QStringLiteral("COM%1").arg(kCom),
                                         QString::fromLatin1(device));
}

// Settings of the test's own, whichever way it is started.
class LazySerialLibraryTest : public ::testing::Test {
protected:
    LazySerialLibraryTest() : before_(qgetenv("XDG_CONFIG_HOME")) {
        qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
    }
    ~LazySerialLibraryTest() override {
        if (before_.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", before_);
    }

private:
    QTemporaryDir config_;
    QByteArray before_;
};

TEST_F(LazySerialLibraryTest, MadeOnceWhicheverComesFirst) {
    struct Case {
        const char* what;
        bool soon, turn;
        const char* made;  // the device COM7 was mapped to when the library was made
    } cases[] = {
        {"made when the loop turns, then asked", true, true, kBefore},
        {"asked before the loop turns", true, false, kAfter},
        {"asked without being queued", false, false, kAfter},
        {"not queued, the loop turns, then asked", false, true, kAfter},
    };
    for (const Case& c : cases) {
        MapCom(kBefore);
        startup::LazySerialLibrary library(kApp);
        if (c.soon) library.MakeSoon();
        if (c.turn) QCoreApplication::processEvents();
        MapCom(kAfter);
        serial::SerialLibrary* first = &library.Get();
        EXPECT_EQ(first->DeviceName(kCom), c.made) << c.what;
        // A making still queued finds the library made and leaves it so.
        MapCom(kBefore);
        QCoreApplication::processEvents();
        EXPECT_EQ(&library.Get(), first) << c.what;
        EXPECT_EQ(library.Get().DeviceName(kCom), c.made) << c.what;
    }
}

TEST_F(LazySerialLibraryTest, AQueuedMakingDiesWithItsOwner) {
    // A second owner in the first one's place: a making that outlived the
    // first would make the second's library when the loop turns, from the
    // settings of that moment. (Under the sanitizers it would also be a use
    // after free.)
    alignas(startup::LazySerialLibrary) std::byte place[sizeof(startup::LazySerialLibrary)];
    auto* gone = new (place) startup::LazySerialLibrary(kApp);
    gone->MakeSoon();
    gone->~LazySerialLibrary();
    auto* next = new (place) startup::LazySerialLibrary(kApp);
    MapCom(kBefore);
    QCoreApplication::processEvents();
    MapCom(kAfter);
    EXPECT_EQ(next->Get().DeviceName(kCom), kAfter) << "made when asked, not when the loop turned";
    next->~LazySerialLibrary();
}

}  // namespace
