// The device behind an open port goes away: the module program ends, or the
// far side of the line closes right after a request or in the middle of a
// reply. The window must not crash or spin, Close must work, and once a module
// is back under the same name, Open and a read must work again.
#include "TestConsole.h"
#include "console/ControlNames.h"
#include "FakeSerialLibrary.h"
#include "EventCounter.h"
#include "LiveConsoleFixture.h"
#include "ProcessCost.h"
#include "PtyPair.h"
#include "QtPrinters.h"

#include <QFile>
#include <QLineEdit>

#include <gtest/gtest.h>

#include <memory>

namespace names = console::names;

namespace {

constexpr int kIdleMs = 2000;
// A spinning poll or socket notifier burns a whole core: 2 s of CPU in 2 s.
// A quiet window uses a few ms; the bound sits far from both.
constexpr double kIdleCpuLimitS = 0.6;
// 40 poll ticks and their timer events in 2 s; a line that keeps signalling
// delivers tens of thousands.
constexpr long kIdleEventLimit = 2000;
const QString kRate = QStringLiteral("9600");

enum class How {
    SimEnds,             // the module program exits while the port idles
    ClosesAfterRequest,  // the far side closes after taking a request, before its reply
    ClosesMidReply,      // the far side closes with half a reply sent
};

struct Case {
    const char* name;
    How how;
};

using Vanish = LiveConsoleFixture<::testing::TestWithParam<Case>>;

TEST_P(Vanish, NoCrashNoSpinCloseWorksAndTheDeviceComesBack) {
    const QString link = Link();
    std::unique_ptr<PtyPair> pty;
    if (GetParam().how == How::SimEnds) {
        ASSERT_TRUE(sim.Start(KV27_SIM_PATH, {"--link", link.toStdString()}));
    } else {
        pty = std::make_unique<PtyPair>();
        ASSERT_TRUE(pty->ok());
        ASSERT_TRUE(QFile::link(QString::fromStdString(pty->slavePath()), link));
    }
    MakeWindow(link);
    TestConsole& w = *this->w;
    const auto& ui = w.Ui();
    ui.Text(names::Slaveaddr)->setText("1");
    ASSERT_TRUE(OpenPort(w, kCom, kRate));

    switch (GetParam().how) {
        case How::SimEnds: ASSERT_EQ(sim.Stop(), 0); break;
        case How::ClosesAfterRequest:
            ui.Button(names::Command8)->click();
            ASSERT_EQ(pty->Read(8, 2000), Hex("01 03 00 28 00 01 04 02"));
            pty->CloseSlaveKeeper();
            pty->CloseMaster();
            break;
        case How::ClosesMidReply:
            ui.Button(names::Command8)->click();
            ASSERT_EQ(pty->Read(8, 2000), Hex("01 03 00 28 00 01 04 02"));
            pty->Write(Hex("01 03 02"));
            RunFor(serial::cComm::kPollMs * 2);  // the console takes the first piece
            pty->CloseSlaveKeeper();
            pty->CloseMaster();
            break;
    }

    // Whatever the line did while going, the window now sits idle.
    const QString ch1 = GetParam().how == How::SimEnds ? QString() : QStringLiteral(" ");
    RunFor(serial::cComm::kPollMs * 4);
    EventCounter events;
    const double cpu0 = ThreadCpuSeconds();
    RunFor(kIdleMs);
    const double cpu = ThreadCpuSeconds() - cpu0;
    EXPECT_LT(cpu, kIdleCpuLimitS) << "CPU seconds over " << kIdleMs << " ms of idle after the vanish";
    EXPECT_LT(events.count(), kIdleEventLimit) << "events over " << kIdleMs << " ms of idle after the vanish";
    RunFor(1000);  // past a burst end and its settle time
    EXPECT_EQ(ui.Text(names::CH1)->text(), ch1) << "nothing came that could be shown";
    // The loss is said once, and the panel is back to closed by itself.
    EXPECT_EQ(w.MonitorText().count(QStringLiteral("串口已断开: COM3")), 1) << w.MonitorText().toStdString();
    EXPECT_FALSE(w.Comm().PortOpen());
    EXPECT_TRUE(ui.Button(names::cmdOpenPort)->isEnabled());

    ui.Button(names::cmdClosePort)->click();
    EXPECT_FALSE(w.Comm().PortOpen());
    EXPECT_TRUE(ui.Button(names::cmdOpenPort)->isEnabled());
    EXPECT_FALSE(ui.Button(names::cmdClosePort)->isEnabled());

    // The module is back under the same name.
    pty.reset();
    SimProcess back;
    ASSERT_TRUE(back.Start(KV27_SIM_PATH, {"--link", link.toStdString()}));
    ASSERT_TRUE(OpenPort(w, kCom, kRate));
    EXPECT_TRUE(this->ReadsChannel1("25"));
    EXPECT_TRUE(boxes.boxes.empty());
    ui.Button(names::cmdClosePort)->click();
    EXPECT_EQ(back.Stop(), 0);
}

INSTANTIATE_TEST_SUITE_P(Robust, Vanish,
                         ::testing::Values(Case{"SimEnds", How::SimEnds},
                                           Case{"ClosesAfterRequest", How::ClosesAfterRequest},
                                           Case{"ClosesMidReply", How::ClosesMidReply}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
