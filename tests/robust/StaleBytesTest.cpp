// Bytes that are still held when a request goes out (the tail of line noise,
// a full buffer of it, an answer that came too late) must not spoil the reply
// to that request: on the scripted line with exact time.
#include "TestConsole.h"
#include "console/ControlNames.h"
#include "FakeSerialLibrary.h"
#include "MessageRecorder.h"
#include "QtPrinters.h"
#include "console/frmMain.h"
#include "platform/ManualTime.h"
#include "serial/cComm.h"

#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace names = console::names;

namespace {

using platform::ManualTime;

constexpr int kPort = 1;
constexpr char kReply[] = "01 03 02 00 FA 38 07";

struct Case {
    const char* name;
    int pieces;  // pieces held before the request, one per poll
    int pieceSize;
    bool burstEnded;  // whether the held bytes' burst already ended before the request
};

class StaleBytes : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override { ManualTime::enable(0); }
    void TearDown() override { ManualTime::disable(); }
};

TEST_P(StaleBytes, TheReplyToTheNextRequestStillDecodes) {
    const Case& c = GetParam();
    FakeSerialLibrary lib;
    lib.present = {kPort};
    MessageRecorder boxes;
    TestConsole w(&lib);
    const auto& ui = w.Ui();
    ui.Text(names::Slaveaddr)->setText("1");
    ui.Button(names::cmdOpenPort)->click();
    ASSERT_TRUE(w.Comm().PortOpen());

    for (int i = 0; i < c.pieces; ++i) {
        lib.Push(kPort, Bytes(static_cast<std::size_t>(c.pieceSize), static_cast<std::uint8_t>(0xA5 + i)));
        ManualTime::advance(serial::cComm::kPollMs);
    }
    if (c.burstEnded) ManualTime::advance(3 * serial::cComm::kPollMs);  // reported, not yet settled
    ASSERT_GT(w.Comm().DataLen(), 0);

    ui.Button(names::Command8)->click();
    // The request may wait for the held burst to settle; the module answers
    // once it has gone out.
    for (int t = 0; t < 2000 && lib.Written(kPort).empty(); t += 10) ManualTime::advance(10);
    ASSERT_EQ(lib.Written(kPort).size(), 1u);
    lib.Push(kPort, Hex(kReply));
    ManualTime::advance(1000);
    EXPECT_EQ(ui.Text(names::CH1)->text(), "25");
    EXPECT_TRUE(w.MonitorText().endsWith(QStringLiteral("接收: \n%1\n").arg(kReply)));
}

INSTANTIATE_TEST_SUITE_P(Robust, StaleBytes,
                         ::testing::Values(Case{"NoiseStillArriving", 3, 100, false},
                                           Case{"BufferFullOfNoise", 25, 1024, false},
                                           Case{"LateAnswerAwaitingItsSettle", 1, 7, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
