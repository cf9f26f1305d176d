/*
 * Drives frmSplash through its life under the manual clock, with the shell-open hook recording
 * each request instead of opening anything. SplashFixture prepares the splash as Main does: it
 * sets SplashActive, counts main-window hand-overs and shows the splash. Then it lets the
 * platform's own activation arrive before any case starts. SplashLife replays a table of ticks,
 * one act and more ticks, then checks the counter, visibility, timer, tick count, shell calls and
 * flag together. The remaining cases cover the link's colour and target, where the controls sit,
 * the window's flags and the painted picture.
 */
#include "platform/Brand.h"
#include "startup/Main.h"
#include "startup/SplashPicture.h"
#include "startup/frmSplash.h"

#include "platform/ManualTime.h"
#include "platform/ShellOpen.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

namespace {

using startup::frmSplash;

// One recorded shell-open request: the file, the directory and the show command passed to the
// hook.
struct ShellCall {
    QString file;
    QString directory;
    int showCommand;
};

class SplashFixture : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ManualTime::enable();
        // Replaces the real shell open, so a click on the link only appends here.
        platform::SetShellOpenHook([this](const QString& f, const QString& d, int show) {
            shellCalls.push_back({f, d, show});
        });
        // What Main does before it shows the splash.
        startup::SplashActive = true;
        // The hand-over callback only counts, so a case can tell whether the main window was asked
        // for, and how often.
        splash = std::make_unique<frmSplash>([this] { ++mainShown; });
        splash->show();
        // Let the platform deliver its own activation now, not in the middle of a case.
        QCoreApplication::processEvents();
    }

    void TearDown() override {
        // The splash goes first, while the hook and the manual clock it was made under are still
        // in place.
        splash.reset();
        platform::SetShellOpenHook({});
        platform::ManualTime::disable();
        startup::SplashActive = false;
    }

    // Advances the manual clock by n whole splash ticks; for example ticks(15) moves it 15 *
    // kTickMs ms, enough for the hand-over.
    static void ticks(int n) { platform::ManualTime::advance(static_cast<std::uint32_t>(n * frmSplash::kTickMs)); }

    template <class W>
    W* child(const char* name) const {
        // A missing control is recorded as a failure naming it, and null is still returned.
        W* w = splash->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // (400, 300) lies on the splash itself, inside the 800x641 picture and above the frame at y
    // 642.
    void clickPicture() { QTest::mouseClick(splash.get(), Qt::LeftButton, {}, QPoint(400, 300)); }
    // A spot of the frame that no label covers.
    void clickFrame() { QTest::mouseClick(child<QGroupBox>("Frame1"), Qt::LeftButton, {}, QPoint(700, 55)); }
    void clickLabel(const char* name) {
        QLabel* l = child<QLabel>(name);
        QTest::mouseClick(l, Qt::LeftButton, {}, l->rect().center());
    }
    // Delivers WindowActivate at once, as if the user brought the splash back to the front.
    void activate() {
        QEvent e(QEvent::WindowActivate);
        QCoreApplication::sendEvent(splash.get(), &e);
    }
    // The move carries no buttons and is sent straight to w. Only w, or its parents if it ignores
    // the move, sees it.
    void pointerOver(QWidget* w, QPoint at) {
        QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(w, &move);
    }
    // The link's colour is read from its palette's WindowText role.
    QColor linkColour() { return child<QLabel>("labURL")->palette().color(QPalette::WindowText); }

    std::unique_ptr<frmSplash> splash;
    int mainShown = 0;
    std::vector<ShellCall> shellCalls;
};

// ---- The splash's life: ticks, clicks and activations ---------------------------------

enum class Act { None, ClickPicture, ClickFrame, ClickLabel1, ClickLink, Activate };

// One life: ticks before, the act, ticks after, and then the expected hand-overs, visibility,
// timer state, tick count and shell calls.
struct LifeCase {
    const char* name;
    int ticksBefore;
    Act act;
    int ticksAfter;
    int mainShown;
    bool open;
    bool timerRunning;
    int splashTicks;
    int shellCalls;
};

// Lets gtest name a failing case by its name rather than by its bytes.
void PrintTo(const LifeCase& c, std::ostream* os) { *os << c.name; }

class SplashLife : public SplashFixture, public ::testing::WithParamInterface<LifeCase> {};

// Worked example, ReactivateBefore15_KeepsCounting: 5 ticks, an activation, then 10 more ticks
// reach 15, so main is shown while the timer keeps running. With 15 more ticks instead, tick 20
// closes the splash.
TEST_P(SplashLife, EndsInExpectedState) {
    const LifeCase& c = GetParam();
    ticks(c.ticksBefore);
    switch (c.act) {
        case Act::None: break;
        case Act::ClickPicture: clickPicture(); break;
        case Act::ClickFrame: clickFrame(); break;
        case Act::ClickLabel1: clickLabel("Label1"); break;
        case Act::ClickLink: clickLabel("labURL"); break;
        case Act::Activate: activate(); break;
    }
    ticks(c.ticksAfter);

    EXPECT_EQ(mainShown, c.mainShown);
    EXPECT_EQ(splash->isVisible(), c.open);
    EXPECT_EQ(splash->timerRunning(), c.timerRunning);
    // The count returns to 0 only when the 20th tick closes the splash. A picture click closes it
    // with the count where it stood: 16 ticks and then a click leave 16.
    EXPECT_EQ(splash->splashTicks(), c.splashTicks);
    EXPECT_EQ(static_cast<int>(shellCalls.size()), c.shellCalls);
    // The flag must be up exactly until the hand-over and down from then on.
    EXPECT_EQ(startup::SplashActive, c.mainShown == 0);
}

// name, ticks before, act, ticks after, main shown, open, timer running, SplashTicks, shell calls
const LifeCase kLifeCases[] = {
    {"Tick14_StillCounting", 14, Act::None, 0, 0, true, true, 14, 0},
    {"Tick15_ShowsMain", 15, Act::None, 0, 1, true, true, 15, 0},
    {"Tick19_BothWindowsUp", 19, Act::None, 0, 1, true, true, 19, 0},
    {"Tick20_ClosesAndResets", 20, Act::None, 0, 1, false, false, 0, 0},
    {"LongAfter_MainShownOnce", 20, Act::None, 100, 1, false, false, 0, 0},
    {"PictureClickAfter15_ClosesMainStays", 16, Act::ClickPicture, 10, 1, false, false, 16, 0},
    {"PictureClickBefore15_ShowsMainThenCloses", 5, Act::ClickPicture, 30, 1, false, false, 5, 0},
    {"PictureClickAtOnce_ShowsMainThenCloses", 0, Act::ClickPicture, 30, 1, false, false, 0, 0},
    {"FrameClick_KeepsOpen", 16, Act::ClickFrame, 0, 1, true, true, 16, 0},
    {"FrameClick_TimerStillCloses", 16, Act::ClickFrame, 4, 1, false, false, 0, 0},
    {"Label1Click_KeepsOpen", 16, Act::ClickLabel1, 0, 1, true, true, 16, 0},
    {"LinkClick_KeepsOpen", 16, Act::ClickLink, 0, 1, true, true, 16, 1},
    {"LinkClickBefore15_KeepsCounting", 3, Act::ClickLink, 0, 0, true, true, 3, 1},
    {"ReactivateAfter15_StopsTimer", 16, Act::Activate, 50, 1, true, false, 16, 0},
    {"ReactivateBefore15_KeepsCounting", 5, Act::Activate, 10, 1, true, true, 15, 0},
    {"ReactivateBefore15_StillCloses", 5, Act::Activate, 15, 1, false, false, 0, 0},
};

// Each case appears under its own table name in the test list.
INSTANTIATE_TEST_SUITE_P(Cases, SplashLife, ::testing::ValuesIn(kLifeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Past tick 15, an activation stops the timer. After that, clicks on the frame or Label1 leave the
// splash up, and only a click on the picture closes it.
TEST_F(SplashFixture, ReactivatedSplashStaysUntilPictureClicked) {
    ticks(16);
    activate();
    ticks(100);
    ASSERT_TRUE(splash->isVisible());
    clickFrame();
    clickLabel("Label1");
    ASSERT_TRUE(splash->isVisible());
    clickPicture();
    EXPECT_FALSE(splash->isVisible());
    EXPECT_EQ(mainShown, 1);
}

// ---- The link ------------------------------------------------------------------------

TEST_F(SplashFixture, LinkClickOpensMakerAddressWithoutActivating) {
    // The request is recorded with a null directory and show command 4, and without activating the
    // splash.
    clickLabel("labURL");
    ASSERT_EQ(shellCalls.size(), 1u);
    EXPECT_EQ(shellCalls[0].file, QString::fromLatin1(platform::kMakerUrl));
    EXPECT_TRUE(shellCalls[0].directory.isNull());
    EXPECT_EQ(shellCalls[0].showCommand, 4);
}

TEST(Brand, MakerAddressIsOnAReservedExampleDomain) {
    EXPECT_TRUE(QString::fromLatin1(platform::kMakerUrl).endsWith(QLatin1String(".example")));
    EXPECT_STREQ(platform::kVersion, "V1.1");
}

// The link is black until the pointer is over it, and black again once the pointer moves over the
// frame.
TEST_F(SplashFixture, LinkTurnsBlueUnderPointerAndBlackOverFrame) {
    auto* link = child<QLabel>("labURL");
    auto* frame = child<QGroupBox>("Frame1");
    EXPECT_EQ(linkColour(), QColor(Qt::black));
    pointerOver(link, link->rect().center());
    EXPECT_EQ(linkColour(), QColor(0x00, 0x00, 0xFF));
    pointerOver(frame, QPoint(700, 55));
    EXPECT_EQ(linkColour(), QColor(Qt::black));
    // The move over the link must not also count as a move over the frame beneath it.
    pointerOver(link, QPoint(1, 1));
    EXPECT_EQ(linkColour(), QColor(0x00, 0x00, 0xFF));
}

// ---- Layout ----------------------------------------------------------------------------

struct Placement {
    const char* name;
    // The position and size a named control is expected to have.
    QRect geometry;  // an empty size means "sized to its text"
};

TEST_F(SplashFixture, ControlsSitWhereTheLayoutPutsThem) {
    const Placement kPlaces[] = {
        {"Frame1", QRect(0, 642, 802, 67)},
        {"Label1", QRect(9, 18, 484, 19)},
        {"labURL", QRect(346, 36, 0, 0)},
    };
    // SCOPED_TRACE adds the control's name to each failure in this pass.
    for (const Placement& p : kPlaces) {
        SCOPED_TRACE(p.name);
        QWidget* w = child<QWidget>(p.name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->pos(), p.geometry.topLeft());
        // An empty geometry in the table: the control keeps its own size.
        EXPECT_EQ(w->size(), p.geometry.isEmpty() ? w->sizeHint() : p.geometry.size());
        // Every listed control uses a 9-point font.
        EXPECT_EQ(w->font().pointSizeF(), 9.0);
    }
    EXPECT_EQ(child<QGroupBox>("Frame1")->title(), QStringLiteral("版权信息"));
    EXPECT_EQ(child<QLabel>("Label1")->text(), QStringLiteral("KV27-N 温度变送模块调试软件 Orvanta V1.1"));
    EXPECT_EQ(child<QLabel>("labURL")->text(), QString::fromLatin1(platform::kMakerUrl));
    // Only the right-alignment bit is tested; other alignment flags may be set with it.
    EXPECT_TRUE(child<QLabel>("labURL")->alignment() & Qt::AlignRight);
}

TEST_F(SplashFixture, BorderlessCentredAndOutOfTheTaskBar) {
    // The window is 801x712. Its centre is allowed one pixel's slack from the screen's, to cover
    // rounding in QRect::center.
    EXPECT_EQ(splash->size(), QSize(801, 712));
    EXPECT_EQ(splash->windowType(), Qt::SplashScreen);
    EXPECT_TRUE(splash->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_FALSE(splash->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(splash->isModal());
    const QPoint screenCentre = QGuiApplication::primaryScreen()->geometry().center();
    EXPECT_LE((splash->geometry().center() - screenCentre).manhattanLength(), 1);
}

// Samples every 16th pixel both ways, 50 columns by 41 rows, and wants more than 100 distinct
// colours, so a flat fill or simple gradient fails.
TEST(SplashPicture, IsOurSizeAndNotBlank) {
    const QImage img = startup::PaintSplashPicture();
    EXPECT_EQ(img.size(), QSize(800, 641));
    QSet<QRgb> colours;
    for (int y = 0; y < img.height(); y += 16)
        for (int x = 0; x < img.width(); x += 16) colours.insert(img.pixel(x, y));
    EXPECT_GT(colours.size(), 100);
}

TEST_F(SplashFixture, PictureIsDrawnAtNaturalSizeFromTopLeft) {
    const QImage picture = startup::PaintSplashPicture();
    // The grab is converted to the picture's pixel format, so that equal colours compare as equal
    // values.
    const QImage shown = splash->grab().toImage().convertToFormat(picture.format());
    // The points include both corners, (0, 0) and (799, 640), the last pixel of the 800x641
    // picture.
    for (const QPoint at : {QPoint(0, 0), QPoint(400, 300), QPoint(120, 500), QPoint(799, 640)})
        EXPECT_EQ(shown.pixel(at), picture.pixel(at)) << at.x() << "," << at.y();
}

}  // namespace
