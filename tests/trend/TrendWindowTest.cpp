// The trend in the main window: the button's place, opening the one trend
// window, and what the window tells and remembers.
#include "console/ControlNames.h"
#include "FakeSerialLibrary.h"
#include "MessageRecorder.h"
#include "QtPrinters.h"
#include "PortPanel.h"
#include "TestConsole.h"
#include "platform/ManualTime.h"
#include "serial/cComm.h"
#include "trend/view/TrendChart.h"
#include "trend/view/TrendWindow.h"
#include "platform/FileDialog.h"

#include <qcustomplot.h>

#include <QCheckBox>
#include <QFile>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

#include <gtest/gtest.h>

namespace names = console::names;

namespace {

// Each test gets a fresh fake serial library, message recorder and console; the console is
// declared last, so it is built after the fake library whose address it takes.
class TrendInWindow : public ::testing::Test {
protected:
    TrendInWindow() : w(&lib) {}
    // Finds the window by its object name, so it returns null until the trend button or shortcut
    // has first made it.
    trend::TrendWindow* Trend() { return w.findChild<trend::TrendWindow*>("trendWindow"); }
    // Matches the caption exactly and returns null when no button has it; callers click the result
    // unchecked.
    QPushButton* ButtonOf(trend::TrendWindow* t, const char* caption) {
        for (auto* b : t->findChildren<QPushButton*>())
            if (b->text() == QString::fromUtf8(caption)) return b;
        return nullptr;
    }
    FakeSerialLibrary lib;
    MessageRecorder boxes;
    TestConsole w;
};

// The window is made on the first click, shown non-modal, and later calls to the shortcut reuse
// that same object rather than making another.
TEST_F(TrendInWindow, TheButtonAndCtrlTOpenOneNonModalWindow) {
    EXPECT_EQ(Trend(), nullptr) << "made on first use";
    w.Ui().Button(names::cmdTrend)->click();
    trend::TrendWindow* t = Trend();
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->isVisible());
    EXPECT_EQ(t->windowModality(), Qt::NonModal);
    t->hide();
    QShortcut* shortcut = nullptr;
    for (auto* s : w.findChildren<QShortcut*>())
        if (s->key() == QKeySequence(Qt::CTRL | Qt::Key_T)) shortcut = s;
    ASSERT_NE(shortcut, nullptr);
    // Emitting the signal directly stands in for pressing the keys, so no key event is needed.
    emit shortcut->activated();
    EXPECT_EQ(Trend(), t);
    EXPECT_TRUE(t->isVisible());
    EXPECT_EQ(w.findChildren<trend::TrendWindow*>().size(), 1);
}

// With no port open the start is refused with a status line, and the start button stays usable for
// another try.
TEST_F(TrendInWindow, StartingWithThePortClosedSaysSo) {
    w.Ui().Button(names::cmdTrend)->click();
    ButtonOf(Trend(), "开始")->click();
    EXPECT_EQ(Trend()->Status(), "串口未打开!");
    EXPECT_TRUE(ButtonOf(Trend(), "开始")->isEnabled());
}

// An address of 300 is outside 0 to 255, so exactly one message box is recorded and nothing
// starts.
TEST_F(TrendInWindow, ABadAddressIsRefusedBeforeAnythingStarts) {
    w.Ui().Text(names::Slaveaddr)->setText("300");
    w.Ui().Button(names::cmdTrend)->click();
    ButtonOf(Trend(), "开始")->click();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "地址: 请输入0到255之间的站地址(0为广播)");
}

TEST_F(TrendInWindow, ClosingTheWindowStopsTheWatchAndTheMonitorSaysSo) {
    // Manual time starts at 1000 ms, so every poll below happens only when the test advances the
    // clock.
    platform::ManualTime::enable(1000);
    ASSERT_TRUE(OpenPort(w, 1, "9600"));
    w.Ui().Button(names::cmdTrend)->click();
    ButtonOf(Trend(), "开始")->click();
    // Re-reads the count of frames written to port 1 on each call, so it can be compared before
    // and after closing.
    const auto written = [&] { return lib.Written(1).size(); };
    // After 100 ms the first poll has gone out: one frame.
    platform::ManualTime::advance(100);
    ASSERT_EQ(written(), 1u);
    Trend()->close();
    // Another 3000 ms passes with no frame written, which shows that closing the window also
    // stopped its timer.
    platform::ManualTime::advance(3000);
    EXPECT_EQ(written(), 1u) << "no poll after the window closed";
    EXPECT_TRUE(w.MonitorText().contains("实时曲线: 曲线窗口已关闭, 监视已停止")) << w.MonitorText().toStdString();
    platform::ManualTime::disable();
}

// The echo box starts unticked; a second console with its own fake library opens its window
// ticked, so the choice outlives both the window and its console.
TEST_F(TrendInWindow, TheEchoChoiceIsRemembered) {
    w.Ui().Button(names::cmdTrend)->click();
    QCheckBox* echo = Trend()->findChild<QCheckBox*>();
    ASSERT_NE(echo, nullptr);
    EXPECT_FALSE(echo->isChecked());
    echo->setChecked(true);
    FakeSerialLibrary lib2;
    TestConsole again(&lib2);
    again.Ui().Button(names::cmdTrend)->click();
    EXPECT_TRUE(again.findChild<trend::TrendWindow*>("trendWindow")->findChild<QCheckBox*>()->isChecked());
}

TEST_F(TrendInWindow, TypedStationsAreWatchedInTurnAndAWrongListIsSaid) {
    platform::ManualTime::enable(1000);
    ASSERT_TRUE(OpenPort(w, 1, "9600"));
    w.Ui().Button(names::cmdTrend)->click();
    auto* stations = Trend()->findChild<QLineEdit*>("txtStations");
    ASSERT_NE(stations, nullptr);
    struct Case {
        const char* typed;
        const char* said;
    } wrong[] = {
        {"1,x", "站点: \"x\" 不是站地址或范围 (如 1,7,42 或 1-8)"},
        {"1,250", "站点: 250 超出 1 到 247"},
        {"9-3", "站点: 范围 9-3 应从小到大"},
        {"1-17", "站点: 最多同时监视 16 个站点"},
    };
    // Each wrong list sets a status line and sends nothing; the same window and start button are
    // reused for every case.
    for (const Case& c : wrong) {
        stations->setText(QString::fromUtf8(c.typed));
        ButtonOf(Trend(), "开始")->click();
        EXPECT_EQ(Trend()->Status(), QString::fromUtf8(c.said)) << c.typed;
        EXPECT_TRUE(lib.Written(1).empty()) << "nothing sent for " << c.typed;
    }
    // The space after the comma is accepted; although 42 is typed first, the polls run from the
    // lower address up.
    stations->setText("42, 7");
    ButtonOf(Trend(), "开始")->click();
    // The stations field is disabled while a run is going.
    EXPECT_FALSE(stations->isEnabled()) << "the stations of a run stay while it runs";
    platform::ManualTime::advance(2000);
    ASSERT_GE(lib.Written(1).size(), 2u);
    // The first byte of each written frame is the station address: 7 first, then 42.
    EXPECT_EQ(lib.Written(1)[0].front(), 7) << "in the order of their addresses";
    EXPECT_EQ(lib.Written(1)[1].front(), 42) << "the next once the first has ended";
    Trend()->close();
    platform::ManualTime::disable();
}

TEST_F(TrendInWindow, ALogOpensIntoTheChartWithoutAPort) {
    QTemporaryDir dir;
    const QString path = dir.filePath("run.csv");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(
        "time,station,CH1_degC,CH2_degC,CH3_degC,CH4_degC\n"
        "2024-05-01T14:03:07.000+08:00,1,25.0,-20.0,12.3,0.0\n"
        "2024-05-01T14:03:07.500+08:00,7,,,,\n"
        "2024-05-01T14:03:08.000+08:00,1,25.2,-20.0,12.3,0.0\n"
        "2024-05-01T14:03:08.500+08:00,7,30.0,31.0,32.0,33.0\n"
        "not a line\n");
    f.close();
    w.Ui().Button(names::cmdTrend)->click();
    // The hook stands in for the file dialog and returns the log's path; clearing it afterwards
    // gives later tests the normal dialog again.
    platform::SetOpenFileHook([&](const QString&) { return path; });
    Trend()->findChild<QPushButton*>("cmdOpenLog")->click();
    platform::SetOpenFileHook({});
    EXPECT_EQ(Trend()->Status(),
              QStringLiteral("日志 %1: 4 行, 2 个站点; 1 行无法识别, 已跳过 (第一个在第 6 行)").arg(path));
    trend::TrendChart& chart = Trend()->Chart();
    EXPECT_EQ(chart.StationText(1), "站 1");
    EXPECT_EQ(chart.StationText(7), "站 7   无应答 1");
    EXPECT_EQ(chart.CurveText(1, 1), "CH1  当前 25.2  最小 25.0  最大 25.2  平均 25.1");
    EXPECT_TRUE(chart.StationLegend()->isVisibleTo(Trend()));

    // A station's tick hides its four curves; a curve's tick that one alone.
    chart.StationLegend()->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    for (int ch = 1; ch <= 4; ++ch) EXPECT_FALSE(chart.Curve(7, ch)->visible()) << ch;
    EXPECT_TRUE(chart.Curve(1, 1)->visible());
    // Child 2 of station 1 is its CH3; the station item stays ticked because its other curves are
    // still shown.
    chart.StationLegend()->topLevelItem(0)->child(2)->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(chart.Curve(1, 3)->visible());
    EXPECT_TRUE(chart.Curve(1, 4)->visible());
    EXPECT_EQ(chart.StationLegend()->topLevelItem(0)->checkState(0), Qt::Checked) << "its other curves are shown";
    // A channel's button hides that channel at every station, and shows it again.
    chart.ShowStation(7, true);
    chart.ChannelButton(2)->click();
    EXPECT_FALSE(chart.Curve(1, 2)->visible());
    EXPECT_FALSE(chart.Curve(7, 2)->visible());
    EXPECT_TRUE(chart.Curve(7, 1)->visible());
    // Hiding a channel also unticks that curve's item in the legend.
    EXPECT_EQ(chart.StationLegend()->topLevelItem(1)->child(1)->checkState(0), Qt::Unchecked);
    chart.ChannelButton(2)->click();
    EXPECT_TRUE(chart.Curve(1, 2)->visible());
    EXPECT_TRUE(chart.Curve(7, 2)->visible());

    // Something that is no log is said and leaves the chart as it was.
    EXPECT_FALSE(Trend()->OpenLog(dir.filePath("none.csv")));
    EXPECT_TRUE(Trend()->Status().startsWith(QStringLiteral("无法打开 %1").arg(dir.filePath("none.csv"))))
        << Trend()->Status().toStdString();
    EXPECT_EQ(chart.StationText(7), "站 7   无应答 1");
}

}  // namespace
