// Every user of the line goes through its one exchange: the calibration's
// and the scan's requests reach the window's monitor, and the statistics
// count the calibration's as any button's. Against kv27-sim's model on the
// scripted line under the manual clock.
#include "MessageRecorder.h"
#include "SimLibrary.h"
#include "TestConsole.h"
#include "console/ControlNames.h"
#include "line/Exchange.h"
#include "platform/ManualTime.h"
#include "protocol/Module1.h"
#include "protocol/RegisterMap.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

namespace names = console::names;

namespace {

// The port the simulated module is attached to.
constexpr int kPort = 1;

class LineUsers : public ::testing::Test {
protected:
    void SetUp() override {
        platform::ManualTime::enable(0);
        lib.present = {kPort};
        w = std::make_unique<TestConsole>(&lib);
        ui().Text(names::Slaveaddr)->setText("1");
        // The port is opened at the 9600 entry before every test, so each test starts on an open
        // line with target address 1.
        ui().List(names::Combt)->setCurrentIndex(kv27::kBaud9600Position);
        ui().Button(names::cmdOpenPort)->click();
        ASSERT_TRUE(w->Comm().PortOpen());
    }
    void TearDown() override {
        w.reset();
        platform::ManualTime::disable();
    }
    const console::Controls& ui() { return w->Ui(); }
    // ChooseTool reports whether the entry could be chosen; the entry's name is printed when it
    // could not.
    void Choose(const char* entry) { ASSERT_TRUE(w->ChooseTool(entry)) << entry; }
    // The monitor shows each request as the spaced hex of RequestFrame around its bytes, so the
    // expected lines are built the same way.
    static QString Frame(const Bytes& request) {
        return QString::fromStdString(kv27::GetHEXString(kv27::RequestFrame(request)));
    }

    SimLibrary lib{kPort};
    MessageRecorder boxes;
    std::unique_ptr<TestConsole> w;
};

TEST_F(LineUsers, TheCalibrationsRequestsAreInTheMonitorAndTheStatistics) {
    // CH1 holds "x" beforehand so that any reply written into the window's fields would show.
    ui().Text(names::CH1)->setText(QStringLiteral("x"));
    Choose("校准");
    // The calibration holds the exchange while it runs, and five seconds of manual time let it
    // read the ID and then poll.
    ASSERT_TRUE(w->Exchange().Held());
    platform::ManualTime::advance(5000);
    const QString monitor = w->MonitorText();
    EXPECT_TRUE(monitor.contains(QStringLiteral("发送: \n") + Frame(kv27::ReadId(1)))) << monitor.toStdString();
    EXPECT_TRUE(monitor.contains(QStringLiteral("发送: \n") + Frame(kv27::ReadAllTemperatures(1))));
    EXPECT_TRUE(monitor.contains(QStringLiteral("接收: \n01 03 08")));
    const line::StationRow total = w->Exchange().Stats().Total();
    EXPECT_GE(total.sent, 5u) << "the ID, then a poll a second";
    // At most one poll may still be unanswered when the clock stops, so answered plus the one in
    // flight equals sent.
    EXPECT_EQ(total.answered + (w->Exchange().InFlight() ? 1u : 0u), total.sent) << "one poll may be on the line";
    EXPECT_EQ(ui().Text(names::CH1)->text(), "x") << "the borrower's replies fill none of the window's fields";
}

TEST_F(LineUsers, TheScansRequestsAreInTheMonitorButNotInTheStatistics) {
    Choose("站点扫描");
    // The clock is moved far enough for a request to each of the 247 addresses; the scan's
    // requests show in the monitor but the exchange's statistics count none of them.
    platform::ManualTime::advance(247 * 27 + 1000);
    const QString monitor = w->MonitorText();
    EXPECT_EQ(monitor.count(QStringLiteral("发送: \n")), 247);
    EXPECT_TRUE(
        monitor.contains(QStringLiteral("发送: \n") + Frame(kv27::ReadId(1)) + QStringLiteral("\n接收: \n01 03 02")))
        << monitor.toStdString();
    EXPECT_EQ(w->Exchange().Stats().Total().sent, 0u);
    EXPECT_FALSE(w->Exchange().Held()) << "the scan gave the line back";
}

}  // namespace
