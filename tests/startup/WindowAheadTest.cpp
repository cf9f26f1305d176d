// The main window made behind the splash: made once, whether its time comes
// first or the splash asks first; hidden until asked for; the warnings its
// making raised shown just before it, never ahead of the splash's hand-over;
// freed when it was never shown.
#include "startup/WindowAhead.h"

#include "platform/ManualTime.h"
#include "platform/MessageBox.h"

#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

constexpr int kAheadMs = startup::WindowAhead::kBehindSplashMs;

struct Watch {
    int made = 0;
    QPointer<QWidget> window;
    // Each box the user saw, and whether the window was on the screen then.
    std::vector<std::pair<QString, bool>> boxes;
};

class WindowAheadTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ManualTime::enable();
        platform::SetMessageBoxHook([this](const QString& text, platform::MsgIcon, const QString&) {
            watch.boxes.emplace_back(text, watch.window && watch.window->isVisible());
        });
    }
    void TearDown() override {
        platform::SetMessageBoxHook({});
        delete watch.window.data();
        platform::ManualTime::disable();
    }
    startup::WindowAhead::Make Maker() {
        return [this]() -> QWidget* {
            ++watch.made;
            watch.window = new QWidget;
            platform::MessageBox(QStringLiteral("未发现串口!"));
            return watch.window.data();
        };
    }
    Watch watch;
};

TEST_F(WindowAheadTest, MadeOnceAndShownWithItsWarningFirst) {
    struct Case {
        const char* what;
        bool queued;
        int beforeShowMs;  // time passing before the splash asks
        int madeBeforeShow;
    } cases[] = {
        {"made behind the splash, shown when asked", true, kAheadMs, 1},
        {"asked before its time", true, kAheadMs - 1, 0},
        {"asked without being queued", false, kAheadMs, 0},
    };
    for (const Case& c : cases) {
        watch = {};
        {
            startup::WindowAhead ahead(Maker());
            if (c.queued) ahead.MakeIn(kAheadMs);
            platform::ManualTime::advance(c.beforeShowMs);
            EXPECT_EQ(watch.made, c.madeBeforeShow) << c.what;
            EXPECT_TRUE(watch.boxes.empty()) << c.what;
            if (watch.window) {
                EXPECT_FALSE(watch.window->isVisible()) << c.what;
            }

            QWidget* shown = ahead.Show();
            ASSERT_NE(shown, nullptr) << c.what;
            EXPECT_EQ(shown, watch.window.data()) << c.what;
            EXPECT_TRUE(shown->isVisible()) << c.what;
            ASSERT_EQ(watch.boxes.size(), 1u) << c.what;
            EXPECT_EQ(watch.boxes[0].first, "未发现串口!") << c.what;
            EXPECT_FALSE(watch.boxes[0].second) << c.what << ": the warning came after the window";

            // Neither a later tick nor a second asking makes or warns again.
            platform::ManualTime::advance(2 * kAheadMs);
            EXPECT_EQ(ahead.Show(), shown) << c.what;
            EXPECT_EQ(watch.made, 1) << c.what;
            EXPECT_EQ(watch.boxes.size(), 1u) << c.what;
        }
        // Once shown, the window is no longer the maker's to free.
        EXPECT_FALSE(watch.window.isNull()) << c.what;
        delete watch.window.data();
    }
}

TEST_F(WindowAheadTest, AWindowNeverShownIsFreedAndItsWarningDropped) {
    {
        startup::WindowAhead ahead(Maker());
        ahead.MakeIn(kAheadMs);
        platform::ManualTime::advance(kAheadMs);
        ASSERT_EQ(watch.made, 1);
    }
    EXPECT_TRUE(watch.window.isNull());
    EXPECT_TRUE(watch.boxes.empty());
}

}  // namespace
