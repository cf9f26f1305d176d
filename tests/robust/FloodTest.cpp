// Continuous line noise at 115200 bit/s against an open window: the poll keeps
// running, the accumulation buffer fills up to its size and no further, no
// noise is ever shown as a value, and once the noise is gone the next read
// decodes.
#include "TestConsole.h"
#include "console/ControlNames.h"
#include "LiveConsoleFixture.h"
#include "QtPrinters.h"
#include "platform/Timer.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include <algorithm>

namespace names = console::names;

namespace {

constexpr int kFloodMs = 3000;
const QString kRate = QStringLiteral("115200");

using Flood = LiveConsoleFixture<>;

TEST_F(Flood, NoiseFillsTheBufferNoFurtherAndTheFirstReadAfterItDecodes) {
    // One name for whichever module is there: the map stays as the user set it.
    const std::string link = Link().toStdString();
    SimProcess& flood = sim;
    ASSERT_TRUE(flood.Start(KV27_SIM_PATH, {"--flood", "--baud", "115200", "--link", link}));
    MakeWindow(Link());
    TestConsole& w = *this->w;
    w.Ui().Text(names::Slaveaddr)->setText("1");
    ASSERT_TRUE(OpenPort(w, kCom, kRate));

    int ticks = 0;
    int fullest = 0;
    QObject::connect(&w.PollTimer(), &platform::Timer::timeout, [&] {
        ++ticks;
        fullest = std::max(fullest, w.Comm().DataLen());
    });
    RunFor(kFloodMs / 3);
    w.Ui().Button(names::Command8)->click();  // asked in the middle of the noise
    RunFor(kFloodMs - kFloodMs / 3);

    EXPECT_GT(fullest, 0) << "the noise reached the console";
    EXPECT_LE(fullest, serial::cComm::kRecvBufSize);
    // A quarter of the nominal ticks: the poll was not starved by the noise.
    EXPECT_GE(ticks, kFloodMs / serial::cComm::kPollMs / 4);
    const QString ch1 = w.Ui().Text(names::CH1)->text();
    EXPECT_TRUE(ch1 == " " || ch1 == "25") << "shown during the noise: " << ch1.toStdString();
    EXPECT_FALSE(w.MonitorText().contains("接收")) << "noise never passes as a reply";

    // The noise stops with its source; a quiet module takes its place and the
    // user reopens the port and reads at once.
    ASSERT_EQ(flood.Stop(), 0);
    SimProcess quiet;
    ASSERT_TRUE(quiet.Start(KV27_SIM_PATH, {"--baud", "115200", "--link", link}));
    w.Ui().Button(names::cmdClosePort)->click();
    ASSERT_TRUE(OpenPort(w, kCom, kRate));
    EXPECT_TRUE(ReadsChannel1("25"));
    EXPECT_TRUE(w.MonitorText().contains("接收: \n01 03 02 00 FA 38 07"));
    EXPECT_TRUE(boxes.boxes.empty());
    w.Ui().Button(names::cmdClosePort)->click();
    EXPECT_EQ(quiet.Stop(), 0);
}

}  // namespace
