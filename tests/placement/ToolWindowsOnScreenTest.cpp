// Every tool window opened from 工具 on a real X server with a window
// manager (run-under-wm.sh starts both at each screen size): by its real
// frame, title bar included, it stays on the screen, covers no button of the
// main window and is no smaller than its minimum, wherever the main window
// stands.
#include "MessageRecorder.h"
#include "QtPrinters.h"
#include "SimLibrary.h"
#include "TestConsole.h"
#include "console/ControlNames.h"
#include "console/Layout.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <memory>

#include <gtest/gtest.h>

namespace names = console::names;

namespace {

constexpr int kPort = 1;
// How long the window manager may take to frame and place a window.
constexpr int kWmWaitMs = 10000;

struct Tool {
    const char* entry;   // in 工具
    const char* window;  // the window's object name
};
const Tool kTools[] = {{"实时曲线", "trendWindow"}, {"站点扫描", "frmScan"},      {"通信统计", "statsWindow"},
                       {"校准", "calibWindow"},     {"多点校准", "pointsWindow"}, {"总线监听", "listenWindow"},
                       {"记录", "recordsWindow"}};

bool Framed(const QWidget& w) { return w.isVisible() && w.frameGeometry() != w.geometry(); }

// Each visible button of `main` where it is on the screen.
std::vector<std::pair<QString, QRect>> Buttons(const QWidget& main) {
    std::vector<std::pair<QString, QRect>> found;
    for (const QPushButton* b : main.findChildren<QPushButton*>())
        if (b->window() == &main && b->isVisibleTo(&main))
            found.emplace_back(b->text(), QRect(b->mapToGlobal(QPoint(0, 0)), b->size()));
    return found;
}

// What the rule forbids of `frame`, as text; empty when it is where it may be.
QString Faults(const QWidget& view, const QWidget& main, const QRect& free) {
    const QRect frame = view.frameGeometry();
    QStringList faults;
    if (!free.contains(frame)) faults << QStringLiteral("off the screen");
    for (const auto& [text, rect] : Buttons(main))
        if (frame.intersects(rect)) faults << QStringLiteral("covers %1").arg(text);
    const QSize least = view.minimumSizeHint().expandedTo(view.minimumSize());
    if (view.width() < least.width() || view.height() < least.height()) faults << QStringLiteral("shrunk");
    return faults.join(QStringLiteral(", "));
}

class ToolWindowsOnScreen : public ::testing::TestWithParam<int> {};

TEST_P(ToolWindowsOnScreen, NoToolWindowCoversAButtonOrLeavesTheScreen) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs an X server with a window manager (run-under-wm.sh)";
    // On the heap: g++ 12 at -O2 takes the module inside a stack SimLibrary
    // for maybe uninitialised here (-Wmaybe-uninitialized) and fails the build.
    auto lib = std::make_unique<SimLibrary>(kPort);
    lib->present = {kPort};
    TestConsole w(lib.get());
    MessageRecorder boxes;
    w.Ui().Text(names::Slaveaddr)->setText("1");
    w.Ui().Button(names::cmdOpenPort)->click();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Framed(w); }, kWmWaitMs)) << "no window manager frames the window";
    const QRect free = w.screen()->availableGeometry();
    // At the left edge, in the middle, at the right edge.
    const QSize main = w.frameGeometry().size();
    const int lefts[] = {free.left(), free.center().x() - main.width() / 2, free.right() - main.width() + 1};
    const QPoint at(lefts[GetParam()], free.top());
    w.move(at);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.frameGeometry().topLeft() == at; }, kWmWaitMs));
    const QByteArray shots = qgetenv("KV27_SHOT_DIR");
    for (const Tool& t : kTools) {
        SCOPED_TRACE(t.entry);
        ASSERT_TRUE(w.ChooseTool(t.entry));
        QWidget* view = w.findChild<QWidget*>(QString::fromLatin1(t.window));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
        // Placed, framed, and where the window manager has put it.
        (void)QTest::qWaitFor([&] { return Framed(*view) && Faults(*view, w, free).isEmpty(); }, kWmWaitMs);
        EXPECT_EQ(Faults(*view, w, free), QString())
            << view->frameGeometry() << " main " << w.frameGeometry() << " screen " << free;
        std::cout << t.entry << ": " << view->minimumSizeHint().expandedTo(view->minimumSize()).width() << " x "
                  << view->minimumSizeHint().expandedTo(view->minimumSize()).height() << " minimum, at "
                  << view->frameGeometry() << ", main " << w.frameGeometry() << '\n';
        if (!shots.isEmpty())
            QProcess::execute(
                QStringLiteral("import"),
                {QStringLiteral("-window"), QStringLiteral("root"),
                 QStringLiteral("%1/%2-%3.png").arg(QString::fromLocal8Bit(shots), t.window).arg(GetParam())});
        view->hide();
        // The next window opens beside the main window where the user left it.
        w.move(at);
        (void)QTest::qWaitFor([&] { return w.frameGeometry().topLeft() == at; }, kWmWaitMs);
    }
}

INSTANTIATE_TEST_SUITE_P(MainWindowAtTheLeftMiddleRight, ToolWindowsOnScreen, ::testing::Values(0, 1, 2));

}  // namespace
