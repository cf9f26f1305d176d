// Where an added window opens: beside its owner inside the screen's free
// area, never off it, and where the user left it the next time.
#include "QtPrinters.h"
#include "platform/SettingsStore.h"
#include "platform/WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using platform::WindowPlacement;
constexpr int kGap = WindowPlacement::kGapPx;
// Each added window's minimum size, its title bar included.
constexpr QSize kTrendMinimum(590, 479), kScanMinimum(336, 429), kStatsMinimum(531, 421), kListenMinimum(753, 585),
    kRecordsMinimum(794, 427), kCalibMinimum(848, 205), kPointsMinimum(744, 529);

TEST(WindowPlacement, BesideTheOwnerInsideTheFreeArea) {
    // A 1600 x 1000 screen with a 40-pixel panel at the top.
    const QRect free(0, 40, 1600, 960);
    struct Case {
        const char* what;
        QRect owner;
        QSize size;
        QRect expected;
    } cases[] = {
        {"room on the right", QRect(100, 100, 460, 660), QSize(900, 560), QRect(568, 100, 900, 560)},
        {"room on the left only", QRect(1000, 100, 460, 660), QSize(900, 560), QRect(1000 - kGap - 900, 100, 900, 560)},
        {"owner low: slid up to stay on screen", QRect(100, 700, 460, 280), QSize(900, 560),
         QRect(568, 1000 - 560, 900, 560)},
        {"owner under the panel: the window stays below the panel", QRect(100, 0, 460, 660), QSize(900, 560),
         QRect(568, 40, 900, 560)},
        {"no side is wide enough: below", QRect(400, 40, 800, 300), QSize(900, 560), QRect(400, 340 + kGap, 900, 560)},
        // Nowhere beside it: inside the screen, covering the owner least.
        {"too big for any side", QRect(500, 300, 600, 400), QSize(1200, 800), QRect(400, 200, 1200, 800)},
        {"larger than the screen: shrunk", QRect(100, 100, 460, 660), QSize(2000, 1200), QRect(0, 40, 1600, 960)},
    };
    for (const Case& c : cases) {
        // Nothing of the owner may be covered, and nothing shrinks.
        const QRect placed = WindowPlacement::Beside(c.owner, c.owner, c.size, c.size, free);
        EXPECT_EQ(placed, c.expected) << c.what;
        EXPECT_TRUE(free.contains(placed)) << c.what;
    }
}

// The main window (456 x 637, its port panel and buttons the top 512 rows)
// on screens without a window manager's frames. Beside it when the screen has
// room, shrunk to the room but not below the window's minimum; else over its
// monitor, never its controls; a screen too small for that: the least of them.
TEST(WindowPlacement, AddedWindowsAroundTheMainWindow) {
    const QRect screen(0, 0, 1280, 1024);
    const QSize main(456, 637);
    const int controls = 512;
    const QSize trend(900, 560), scan(440, 470), stats(760, 320), calib(980, 520);
    struct Case {
        const char* what;
        QRect free;
        QPoint at;  // the main window's top left
        QSize size, minimum;
        QRect expected;
    };
    // clang-format off
    const Case cases[] = {
        {"centred: the trend shrinks to the room on the right",
         screen, {412, 193}, trend, {400, 300}, QRect(876, 193, 404, 560)},
        {"centred, a trend no narrower than 500: below the controls, over the monitor",
         screen, {412, 193}, trend, {500, 300}, QRect(380, 705 + kGap, 900, 311)},
        {"top left: the scan whole on the right",
         screen, {0, 0}, scan, {300, 200}, QRect(464, 0, 440, 470)},
        {"low on the screen: the trend above it, where more of it fits than on the right",
         screen, {380, 387}, trend, {400, 300}, QRect(380, 0, 900, 379)},
        {"centred: statistics below, where the most of it fits",
         screen, {412, 193}, stats, {300, 150}, QRect(412, 838, 760, 186)},
        {"a screen too small: the calibration covers the controls least",
         QRect(0, 0, 1024, 600), {0, 0}, calib, {600, 400}, QRect(0, 80, 980, 520)},
    };
    // clang-format on
    for (const Case& c : cases) {
        const QRect owner(c.at, main);
        const QRect keepClear(c.at, QSize(main.width(), controls));
        const QRect placed = WindowPlacement::Beside(owner, keepClear, c.size, c.minimum, c.free);
        EXPECT_EQ(placed, c.expected) << c.what;
        EXPECT_TRUE(c.free.contains(placed)) << c.what;
    }
}

// The rule on the screens the console meets, the main window (its frame
// with a title bar, 456 x 662, its buttons the top 559 rows) at the left, in
// the middle and at the right, and each added window at its minimum size with
// a title bar and at the size it opens at. Whatever the case: the window is
// whole on the screen, covers no button, is no smaller than its minimum, and
// the main window moves only when the window has no room beside it where it
// stands, and then to the nearer side edge.
TEST(WindowPlacement, ArrangeKeepsEveryButtonInViewOnEveryScreen) {
    const QSize main(456, 662);
    const int buttons = 559;
    struct Screen {
        const char* what;
        QRect free;
    };
    const Screen screens[] = {{"1366 x 768", QRect(0, 0, 1366, 768)},
                              {"1280 x 1024", QRect(0, 0, 1280, 1024)},
                              {"1920 x 1080 under a panel", QRect(0, 32, 1920, 1048)}};
    struct Window {
        const char* what;
        QSize size, minimum;
    };
    // The sizes the windows open at and their minimum sizes under the test's window manager.
    const Window windows[] = {
        {"trend", {902, 585}, {kTrendMinimum}},
        {"scan", {442, 495}, {kScanMinimum}},
        {"statistics", {542, 421}, {kStatsMinimum}},
        {"listener", {902, 585}, {kListenMinimum}},
        {"records", {902, 545}, {kRecordsMinimum}},
        {"calibration", {982, 545}, {kCalibMinimum}},
        {"calibration at points", {744, 529}, {kPointsMinimum}},
    };
    for (const Screen& screen : screens) {
        const QRect& free = screen.free;
        const int lefts[] = {free.left(), free.center().x() - main.width() / 2, free.right() - main.width() + 1};
        for (int left : lefts) {
            const QRect owner(QPoint(left, free.top() + 20), main);
            const QRect keepClear(owner.topLeft(), QSize(main.width(), buttons));
            for (const Window& w : windows) {
                SCOPED_TRACE(std::string(screen.what) + ", main window at " + std::to_string(left) + ", " + w.what);
                const auto placed = WindowPlacement::Arrange(free, owner, keepClear, w.size, w.minimum);
                EXPECT_TRUE(free.contains(placed.frame)) << placed.frame;
                EXPECT_TRUE(free.contains(placed.owner)) << placed.owner;
                const QRect buttonsNow = keepClear.translated(placed.owner.topLeft() - owner.topLeft());
                EXPECT_FALSE(placed.frame.intersects(buttonsNow)) << placed.frame << " over " << buttonsNow;
                EXPECT_GE(placed.frame.width(), w.minimum.width());
                EXPECT_GE(placed.frame.height(), w.minimum.height());
                EXPECT_LE(placed.frame.width(), w.size.width());
                EXPECT_LE(placed.frame.height(), w.size.height());
                const QRect stayed = WindowPlacement::Beside(owner, owner, w.size, w.minimum, free);
                if (!stayed.intersects(owner)) {
                    EXPECT_EQ(placed.owner, owner) << "room beside it where it stands";
                    EXPECT_EQ(placed.frame, stayed);
                } else if (placed.owner != owner) {
                    EXPECT_EQ(placed.owner.top(), owner.top());
                    const bool left = owner.center().x() - free.left() <= free.right() - owner.center().x();
                    EXPECT_EQ(left ? placed.owner.left() : placed.owner.right(), left ? free.left() : free.right());
                }
            }
        }
    }
}

// Where the main window stands decides whether it moves: the calibration,
// the widest of the windows, on a laptop screen.
TEST(WindowPlacement, TheMainWindowMovesOnceToTheNearerEdge) {
    const QRect free(0, 0, 1366, 768);
    const QSize main(456, 662), calib(982, 545);
    struct Case {
        const char* what;
        int left;       // the main window's
        int movedLeft;  // where it stands afterwards
        int frameLeft;  // the calibration's
    } cases[] = {
        {"at the left edge: stays, the calibration beside it", 0, 0, 456 + kGap},
        {"a little right of the left edge: moves left", 100, 0, 456 + kGap},
        {"in the middle, nearer the left: moves left", 400, 0, 456 + kGap},
        {"nearer the right: moves right, the calibration on its left", 700, 1366 - 456, 0},
        {"at the right edge: stays", 1366 - 456, 1366 - 456, 0},
    };
    for (const Case& c : cases) {
        const QRect owner(QPoint(c.left, 40), main);
        const QRect keepClear(owner.topLeft(), QSize(456, 559));
        const auto placed = WindowPlacement::Arrange(free, owner, keepClear, calib, kCalibMinimum);
        EXPECT_EQ(placed.owner, QRect(QPoint(c.movedLeft, 40), main)) << c.what;
        EXPECT_EQ(placed.frame.left(), c.frameLeft) << c.what;
        EXPECT_EQ(placed.frame.width(), 1366 - 456 - kGap) << c.what << ": shrunk to the room";
        EXPECT_FALSE(placed.frame.intersects(placed.owner)) << c.what;
    }
    // A remembered place is kept only while it leaves every button in view.
    const QRect owner(QPoint(0, 40), main), keepClear(QPoint(0, 40), QSize(456, 559));
    EXPECT_TRUE(WindowPlacement::Allowed(QRect(470, 0, 880, 600), keepClear, free)) << "beside the buttons";
    EXPECT_TRUE(WindowPlacement::Allowed(QRect(0, 620, 600, 140), keepClear, free)) << "over the monitor only";
    EXPECT_FALSE(WindowPlacement::Allowed(QRect(300, 0, 880, 600), keepClear, free)) << "over the buttons";
    EXPECT_FALSE(WindowPlacement::Allowed(QRect(600, 300, 880, 600), keepClear, free)) << "past the edge";
}

TEST(WindowPlacement, InsideMovesAFrameOntoTheScreen) {
    const QRect free(0, 40, 1600, 960);
    struct Case {
        QRect frame, expected;
    } cases[] = {
        {QRect(100, 100, 300, 200), QRect(100, 100, 300, 200)},
        {QRect(1500, 900, 300, 200), QRect(1300, 800, 300, 200)},
        {QRect(-500, -10, 300, 200), QRect(0, 40, 300, 200)},
        {QRect(-5000, 5000, 3000, 2000), QRect(0, 40, 1600, 960)},
    };
    for (const Case& c : cases) EXPECT_EQ(WindowPlacement::Inside(c.frame, free), c.expected) << c.frame;
}

// With real windows: the first showing is beside the owner on its screen, the
// next window opens where the user left the last one, and a place remembered
// off the screen (a screen since removed) comes back onto it.
TEST(WindowPlacement, RealWindowsOpenBesideThenWhereTheyWereLeft) {
    QWidget owner;
    owner.setGeometry(20, 20, 300, 200);
    owner.show();
    const QRect free = owner.screen()->availableGeometry();
    {
        QWidget added(&owner, Qt::Window);
        added.resize(200, 150);
        WindowPlacement::Install(added, owner, QStringLiteral("Test"));
        added.show();
        const QRect frame = added.frameGeometry();
        EXPECT_TRUE(free.contains(frame)) << frame << " on " << free;
        EXPECT_FALSE(frame.intersects(owner.frameGeometry())) << frame;
        added.move(free.left() + 30, free.bottom() - 200);
        added.hide();
    }
    const QString stored = platform::SettingsStore::GetSetting(QCoreApplication::applicationName(),
                                                               QStringLiteral("Windows"), QStringLiteral("Test"));
    EXPECT_FALSE(stored.isEmpty());
    {
        QWidget again(&owner, Qt::Window);
        again.resize(200, 150);
        WindowPlacement::Install(again, owner, QStringLiteral("Test"));
        again.show();
        EXPECT_EQ(again.frameGeometry().topLeft(), QPoint(free.left() + 30, free.bottom() - 200));
    }
    platform::SettingsStore::SaveSetting(QCoreApplication::applicationName(), QStringLiteral("Windows"),
                                         QStringLiteral("Test"), QStringLiteral("90000,-4000,200,150"));
    QWidget lost(&owner, Qt::Window);
    lost.resize(200, 150);
    WindowPlacement::Install(lost, owner, QStringLiteral("Test"));
    lost.show();
    EXPECT_TRUE(free.contains(lost.frameGeometry())) << lost.frameGeometry();
}

}  // namespace
