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

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

#include <gtest/gtest.h>

namespace ctl = console::ctl;

namespace {

class TrendInWindow : public ::testing::Test {
protected:
    TrendInWindow() : w(&lib) {}
    trend::TrendWindow* Trend() { return w.findChild<trend::TrendWindow*>("trendWindow"); }
    QPushButton* ButtonOf(trend::TrendWindow* t, const char* caption) {
        for (auto* b : t->findChildren<QPushButton*>())
            if (b->text() == QString::fromUtf8(caption)) return b;
        return nullptr;
    }
    FakeSerialLibrary lib;
    MessageRecorder boxes;
    TestConsole w;
};

TEST_F(TrendInWindow, TheButtonAndCtrlTOpenOneNonModalWindow) {
    EXPECT_EQ(Trend(), nullptr) << "made on first use";
    w.Ui().Button(ctl::cmdTrend)->click();
    trend::TrendWindow* t = Trend();
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->isVisible());
    EXPECT_EQ(t->windowModality(), Qt::NonModal);
    t->hide();
    QShortcut* shortcut = nullptr;
    for (auto* s : w.findChildren<QShortcut*>())
        if (s->key() == QKeySequence(Qt::CTRL | Qt::Key_T)) shortcut = s;
    ASSERT_NE(shortcut, nullptr);
    emit shortcut->activated();
    EXPECT_EQ(Trend(), t);
    EXPECT_TRUE(t->isVisible());
    EXPECT_EQ(w.findChildren<trend::TrendWindow*>().size(), 1);
}

TEST_F(TrendInWindow, StartingWithThePortClosedSaysSo) {
    w.Ui().Button(ctl::cmdTrend)->click();
    ButtonOf(Trend(), "开始")->click();
    EXPECT_EQ(Trend()->Status(), "串口未打开!");
    EXPECT_TRUE(ButtonOf(Trend(), "开始")->isEnabled());
}

TEST_F(TrendInWindow, ABadAddressIsRefusedBeforeAnythingStarts) {
    w.Ui().Text(ctl::Slaveaddr)->setText("300");
    w.Ui().Button(ctl::cmdTrend)->click();
    ButtonOf(Trend(), "开始")->click();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "地址: 请输入0到255之间的站地址(0为广播)");
}

TEST_F(TrendInWindow, ClosingTheWindowStopsTheWatchAndTheMonitorSaysSo) {
    platform::ManualTime::enable(1000);
    ASSERT_TRUE(OpenPort(w, 1, "9600"));
    w.Ui().Button(ctl::cmdTrend)->click();
    ButtonOf(Trend(), "开始")->click();
    const auto written = [&] { return lib.Written(1).size(); };
    platform::ManualTime::advance(100);
    ASSERT_EQ(written(), 1u);
    Trend()->close();
    platform::ManualTime::advance(3000);
    EXPECT_EQ(written(), 1u) << "no poll after the window closed";
    EXPECT_TRUE(w.MonitorText().contains("实时曲线: 曲线窗口已关闭, 监视已停止")) << w.MonitorText().toStdString();
    platform::ManualTime::disable();
}

TEST_F(TrendInWindow, TheEchoChoiceIsRemembered) {
    w.Ui().Button(ctl::cmdTrend)->click();
    QCheckBox* echo = Trend()->findChild<QCheckBox*>();
    ASSERT_NE(echo, nullptr);
    EXPECT_FALSE(echo->isChecked());
    echo->setChecked(true);
    FakeSerialLibrary lib2;
    TestConsole again(&lib2);
    again.Ui().Button(ctl::cmdTrend)->click();
    EXPECT_TRUE(again.findChild<trend::TrendWindow*>("trendWindow")->findChild<QCheckBox*>()->isChecked());
}

}  // namespace
