/*
 * Checks startup::Main and the splash it hands over from, under the manual clock. Main shows a
 * non-modal splash and sets SplashActive. The main-window callback runs exactly once, at the 15th
 * tick. By the 20th tick the splash has closed itself, and once deferred deletes are delivered it
 * has freed itself. The second case drops every activation event to show that the count starts
 * from the first show. TearDown deletes any splash still up and clears SplashActive, so no case
 * leaks a window or the flag into the next.
 */
#include "startup/Main.h"
#include "startup/frmSplash.h"

#include "platform/ManualTime.h"

#include <QApplication>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

// Scans the top-level widgets for a frmSplash; the guarded pointer lets a case see the splash go
// null once it has freed itself.
QPointer<startup::frmSplash> findSplash() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* s = qobject_cast<startup::frmSplash*>(w)) return s;
    return nullptr;
}

// Stands in for a window manager that never gives the splash the focus.
class SwallowActivation : public QObject {
public:
    using QObject::QObject;
    // Returning true drops WindowActivate before the splash sees it; every other event passes
    // through.
    bool eventFilter(QObject*, QEvent* e) override { return e->type() == QEvent::WindowActivate; }
};

class MainFixture : public ::testing::Test {
protected:
    void SetUp() override { platform::ManualTime::enable(); }
    void TearDown() override {
        // If the splash already freed itself the guarded pointer yields null, and the delete does
        // nothing.
        delete findSplash().data();
        platform::ManualTime::disable();
        startup::SplashActive = false;
    }
};

TEST_F(MainFixture, ShowsSplashThatHandsOverAndFreesItself) {
    int mainShown = 0;
    startup::Main([&] { ++mainShown; });
    EXPECT_TRUE(startup::SplashActive);

    QPointer<startup::frmSplash> splash = findSplash();
    ASSERT_FALSE(splash.isNull());
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    QCoreApplication::processEvents();

    // 15 ticks is where the hand-over happens.
    platform::ManualTime::advance(15 * startup::frmSplash::kTickMs);
    EXPECT_EQ(mainShown, 1);
    EXPECT_FALSE(startup::SplashActive);

    platform::ManualTime::advance(5 * startup::frmSplash::kTickMs);
    // With no event loop running, a deleteLater is only carried out when DeferredDelete events are
    // sent by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(splash.isNull());
    EXPECT_EQ(mainShown, 1);
}

TEST_F(MainFixture, CountingStartsAtFirstShowEvenIfNeverActivated) {
    // Window managers may leave a splash-type window unfocused; the hand-over must not depend on it.
    int mainShown = 0;
    // Set by hand, as Main does before it makes the splash.
    startup::SplashActive = true;
    startup::frmSplash splash([&] { ++mainShown; });
    splash.installEventFilter(new SwallowActivation(&splash));
    splash.show();
    QCoreApplication::processEvents();
    platform::ManualTime::advance(15 * startup::frmSplash::kTickMs);
    EXPECT_EQ(mainShown, 1);
}

}  // namespace
