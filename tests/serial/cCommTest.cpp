/*
 * Tests serial::cComm on FakeSerialLibrary, with ManualTime standing in for the clock: each
 * ManualTime::advance fires the 50 ms polls that fall due in that span. A poll reads what the fake
 * holds, adds it to the receive buffer and keeps the burst open. The burst ends with one OnComm
 * once the last read lies 150 ms behind, which is three quiet polls. The fixture counts OnComm and
 * records every OnSend payload. The last tests cover the paused poll, where ReadNow takes bytes
 * directly and bypasses the buffer and the burst.
 */
#include "FakeSerialLibrary.h"
#include "platform/ManualTime.h"
#include "platform/Timer.h"
#include "serial/cComm.h"

#include <gtest/gtest.h>

using platform::ManualTime;

namespace {

// cComm on the scripted library, its poll timer driven by manual time.
class CommFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ManualTime::enable(1000);
        comm.InitObject(&pollTimer);
        QObject::connect(&comm, &serial::cComm::OnComm, [this] { ++onComm; });
        QObject::connect(&comm, &serial::cComm::OnSend, [this](const Bytes& b) { sent.push_back(b); });
    }
    void TearDown() override { ManualTime::disable(); }

    // Members are destroyed in reverse order, so comm goes before pollTimer and lib. Its
    // destructor stops that timer and closes its port, as ReleaseStopsThePollAndClosesThePort
    // shows.
    FakeSerialLibrary lib;
    platform::Timer pollTimer;
    serial::cComm comm{lib};
    int onComm = 0;
    std::vector<Bytes> sent;
};

TEST_F(CommFixture, InitObjectSetsFiftyMsAndLeavesTheTimerStopped) {
    // InitObject only sets up the timer. The poll starts with a successful OpenComm.
    EXPECT_EQ(pollTimer.interval(), 50);
    EXPECT_FALSE(pollTimer.enabled());
    EXPECT_FALSE(comm.PortOpen());
}

// expected is OpenComm's return code, and expectedMode is the mode word the fake records for the
// port when the open succeeds.
struct OpenCase {
    const char* name;
    int baud;
    int stop;
    int parity;
    int expected;
    int expectedMode;
};

class OpenCodes : public CommFixture, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenCodes, ResultAndLineSettings) {
    const OpenCase& c = GetParam();
    EXPECT_EQ(comm.OpenComm(3, c.baud, c.stop, c.parity), c.expected);
    EXPECT_EQ(comm.PortOpen(), c.expected == 0);
    EXPECT_EQ(pollTimer.enabled(), c.expected == 0);
    EXPECT_EQ(comm.Baudrate(), c.expected == 0 ? c.baud : 0) << "what the window, the scan and the trend time by";
    if (c.expected == 0) {
        // Per the cases, 8N1 is 0x03, two stop bits add 0x04, and the two parities add 0x08 and
        // 0x18.
        EXPECT_EQ(lib.ports[3].mode, c.expectedMode);
        EXPECT_EQ(lib.ports[3].flow, 0);
        EXPECT_EQ(lib.ports[3].dtr, 1);
        EXPECT_EQ(lib.ports[3].rts, 1);
        // 100 is the resting write timeout. SendData widens it only for the write itself.
        EXPECT_EQ(lib.ports[3].writeTimeout, 100u);
    } else {
        EXPECT_FALSE(lib.ports[3].open) << "an unsupported rate never touches the port";
    }
}

// 50 and 56000 open while 43000 and 0 give 3, so the accepted rates form a list and not a range.
INSTANTIATE_TEST_SUITE_P(Cases, OpenCodes,
                         ::testing::Values(OpenCase{"b9600_8N1", 9600, 0, 0, 0, 0x03},
                                           OpenCase{"b300_8O2", 300, 1, 1, 0, 0x08 | 0x03 | 0x04},
                                           OpenCase{"b115200_8E1", 115200, 0, 2, 0, 0x18 | 0x03},
                                           OpenCase{"b50", 50, 0, 0, 0, 0x03}, OpenCase{"b43000", 43000, 0, 0, 3, 0},
                                           OpenCase{"b56000", 56000, 0, 0, 0, 0x03}, OpenCase{"b0", 0, 0, 0, 3, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CommFixture, OpenWhileOpenGivesTwoAndChangesNothing) {
    ASSERT_EQ(comm.OpenComm(3, 9600, 0, 0), 0);
    lib.calls.clear();
    // A second open returns 2 before any library call, so port, rate code and poll stay as the
    // first open left them.
    EXPECT_EQ(comm.OpenComm(4, 300, 1, 2), 2);
    EXPECT_TRUE(lib.calls.empty());
    EXPECT_EQ(comm.Settings().PortNo, 3);
    EXPECT_EQ(comm.Settings().BaudCode, 12);
    EXPECT_TRUE(pollTimer.enabled());
}

TEST_F(CommFixture, RefusedOpenOrSettingsGiveOneAndLeaveThePollStopped) {
    // refuseOpen fails sio_open and refuseIoctl fails the settings call. Both return 1, and a
    // failed open stops a timer that was already running.
    lib.refuseOpen = {5};
    lib.refuseIoctl = {6};
    pollTimer.start();
    EXPECT_EQ(comm.OpenComm(5, 9600, 0, 0), 1);
    EXPECT_FALSE(pollTimer.enabled());
    EXPECT_EQ(comm.OpenComm(6, 9600, 0, 0), 1);
    EXPECT_FALSE(comm.PortOpen());
    EXPECT_FALSE(lib.ports[6].open) << "a port that refused its settings is closed again";
}

TEST_F(CommFixture, SendDataWritesWithAWideTimeoutRestoresItAndRaisesOnSend) {
    ASSERT_EQ(comm.OpenComm(3, 300, 0, 0), 0);
    const Bytes frame = Hex("01 03 00 28 00 01 04 02");
    comm.SendData(frame);
    ASSERT_EQ(lib.Written(3).size(), 1u);
    EXPECT_EQ(lib.Written(3)[0], frame);
    // At 300 baud the write runs with 1707 and the timeout drops back to 100 afterwards.
    EXPECT_EQ(lib.ports[3].writeTimeoutsAtWrite[0], 1707u);
    EXPECT_EQ(lib.ports[3].writeTimeout, 100u);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], frame);
}

TEST_F(CommFixture, WriteTimeoutAtEachRate) {
    // The timeout halves from 300 to 600 baud and stays at 512 from 1200 up, so every fast rate
    // shares one floor.
    const std::pair<int, std::uint32_t> cases[] = {{300, 1707}, {600, 853}, {1200, 512}, {9600, 512}, {115200, 512}};
    for (auto [baud, expected] : cases) {
        ASSERT_EQ(comm.OpenComm(3, baud, 0, 0), 0);
        comm.SendData(Hex("00"));
        EXPECT_EQ(lib.ports[3].writeTimeoutsAtWrite.back(), expected) << baud;
        // Closing between rounds lets the next OpenComm succeed. An open on an open port would
        // return 2 and keep the old rate.
        comm.CloseComm();
    }
}

// A 7-byte reply in two pieces: pause lengths decide one burst or two.
struct SplitCase {
    int pauseMs;
    int bursts;
};

class SplitReply : public CommFixture, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(SplitReply, PiecesFormBurstsByTheQuietGap) {
    ASSERT_EQ(comm.OpenComm(3, 9600, 0, 0), 0);
    // Pushes land 20 ms past a poll, so the first piece is read at the 50 ms poll.
    ManualTime::advance(20);  // land between two polls
    lib.Push(3, Hex("01 03 02"));
    ManualTime::advance(GetParam().pauseMs);
    lib.Push(3, Hex("00 FA 38 07"));
    ManualTime::advance(1000);
    EXPECT_EQ(onComm, GetParam().bursts);
    EXPECT_EQ(comm.GetData(), Hex("01 03 02 00 FA 38 07"));
}

// Traced: the pieces arrive at 20 and 20+pause. With 150, the polls at 100 and 150 are quiet (gaps
// 50, 100), and at 200 the second piece is read into the same burst. With 250, the poll at 200
// reaches a 150 gap and reports, and the poll at 300 opens a second burst. GetData still returns
// all seven bytes because a reported burst leaves the buffer untouched.
INSTANTIATE_TEST_SUITE_P(Pauses, SplitReply, ::testing::Values(SplitCase{60, 1}, SplitCase{150, 1}, SplitCase{250, 2}),
                         [](const auto& info) { return "pause" + std::to_string(info.param.pauseMs); });

TEST_F(CommFixture, OnCommComesOnTheThirdTickAfterTheLastBytes) {
    ASSERT_EQ(comm.OpenComm(3, 9600, 0, 0), 0);
    lib.Push(3, Hex("01 03 02 00 FA 38 07"));
    ManualTime::advance(50);  // the tick that reads
    EXPECT_EQ(onComm, 0);
    ManualTime::advance(100);  // gaps 50 and 100: not yet
    EXPECT_EQ(onComm, 0);
    ManualTime::advance(50);  // gap 150
    EXPECT_EQ(onComm, 1);
    ManualTime::advance(500);
    EXPECT_EQ(onComm, 1) << "one event per burst";
}

// The detection engine waits on this flag for an answer whose burst is still
// open: it must be up from the tick that reads until the tick that reports,
// and taking the bytes must not clear it.
TEST_F(CommFixture, RecvPendingCoversTheBurstUntilItsOnComm) {
    ASSERT_EQ(comm.OpenComm(3, 9600, 0, 0), 0);
    EXPECT_FALSE(comm.RecvPending());
    lib.Push(3, Hex("01 03 02 00 FA 38 07"));
    ManualTime::advance(50);
    EXPECT_TRUE(comm.RecvPending());
    // Taking the bytes empties the buffer but leaves the burst's timing alone.
    comm.GetData();
    EXPECT_TRUE(comm.RecvPending()) << "taking the bytes does not end the burst";
    ManualTime::advance(100);
    EXPECT_TRUE(comm.RecvPending());
    EXPECT_EQ(onComm, 0);
    ManualTime::advance(50);
    EXPECT_EQ(onComm, 1);
    EXPECT_FALSE(comm.RecvPending());
}

TEST_F(CommFixture, GetDataReturnsTheBurstThenOneStaleByte) {
    ASSERT_EQ(comm.OpenComm(3, 9600, 0, 0), 0);
    lib.Push(3, Hex("01 03 02 00 FA 38 07"));
    // 300 ms takes the clock past the 150 ms quiet gap, so the burst has ended.
    ManualTime::advance(300);
    ASSERT_EQ(onComm, 1);
    EXPECT_EQ(comm.DataLen(), 7);
    EXPECT_EQ(comm.GetData(), Hex("01 03 02 00 FA 38 07"));
    EXPECT_EQ(comm.DataLen(), 0);
    // Once the buffer has been taken, GetData still returns one byte, here 01, while DataLen stays
    // 0.
    EXPECT_EQ(comm.GetData(), Hex("01"));
    EXPECT_EQ(comm.DataLen(), 0);
}

TEST_F(CommFixture, BytesSurviveACloseAndReopen) {
    ASSERT_EQ(comm.OpenComm(3, 9600, 0, 0), 0);
    lib.Push(3, Hex("AA BB"));
    ManualTime::advance(50);
    // Bytes read before CloseComm stay in the buffer, and the still-running poll ends their burst.
    comm.CloseComm();
    EXPECT_TRUE(pollTimer.enabled()) << "closing leaves the poll running";
    ManualTime::advance(200);
    EXPECT_EQ(onComm, 1) << "a burst in progress still ends";
    ASSERT_EQ(comm.OpenComm(3, 9600, 0, 0), 0);
    EXPECT_EQ(comm.GetData(), Hex("AA BB"));
}

TEST_F(CommFixture, OverflowKeepsTheFirstBytesAndEndsWithOneOnComm) {
    ASSERT_EQ(comm.OpenComm(3, 9600, 0, 0), 0);
    // kRecvBufSize is 20480 = 20 × 1024, so pieces 0 to 19 fill it exactly, later pieces are
    // dropped, and the burst still ends once.
    for (int i = 0; i < 25; ++i) {  // 25 polls of 1024 bytes: 25600 > 20480
        lib.Push(3, Bytes(1024, static_cast<std::uint8_t>(i)));
        ManualTime::advance(50);
    }
    ManualTime::advance(200);
    EXPECT_EQ(onComm, 1);
    EXPECT_EQ(comm.DataLen(), serial::cComm::kRecvBufSize);
    const Bytes data = comm.GetData();
    ASSERT_EQ(data.size(), static_cast<size_t>(serial::cComm::kRecvBufSize));
    EXPECT_EQ(data.front(), 0);
    EXPECT_EQ(data.back(), 19) << "the 20th piece is the last one that fits";
}

TEST_F(CommFixture, BurstAcrossTheTickWrapEndsWithOneOnComm) {
    ManualTime::disable();
    // Polls fall 71 and 21 ms before the 32-bit counter wraps to 0, and then at 29 after it. The
    // byte read after the wrap joins the same burst, and one OnComm follows.
    ManualTime::enable(0xFFFFFFFFu - 120);
    ASSERT_EQ(comm.OpenComm(3, 9600, 0, 0), 0);
    lib.Push(3, Hex("01 02"));
    ManualTime::advance(100);  // read just before the wrap
    lib.Push(3, Hex("03"));
    ManualTime::advance(50);  // read just after it
    ManualTime::advance(300);
    EXPECT_EQ(onComm, 1);
    EXPECT_EQ(comm.GetData(), Hex("01 02 03"));
}

TEST_F(CommFixture, ReleaseStopsThePollAndClosesThePort) {
    // Destroying cComm stops the timer it was given and closes port 7.
    auto owned = std::make_unique<serial::cComm>(lib);
    platform::Timer t;
    owned->InitObject(&t);
    ASSERT_EQ(owned->OpenComm(7, 9600, 0, 0), 0);
    owned.reset();
    EXPECT_FALSE(t.enabled());
    EXPECT_FALSE(lib.ports[7].open);
}

TEST_F(CommFixture, PortListHasThePortsThatOpenAndClosesEveryNumber) {
    // Only 2, 5 and 9 have devices, and 5 refuses to open. The list has 100 slots: the usable
    // ports come first and zeros follow. Every number gets a close call, including those that
    // never opened.
    lib.present = {2, 5, 9};
    lib.refuseOpen = {5};
    std::vector<std::int32_t> list;
    EXPECT_EQ(comm.GetComPortList(list), 2);
    ASSERT_EQ(list.size(), 100u);
    EXPECT_EQ(list[0], 2);
    EXPECT_EQ(list[1], 9);
    EXPECT_EQ(list[2], 0);
    EXPECT_EQ(std::count_if(lib.calls.begin(), lib.calls.end(), [](auto& c) { return c.rfind("close", 0) == 0; }), 100);
    EXPECT_FALSE(lib.ports[2].open);
}

TEST_F(CommFixture, PortListWithNoUsablePortIsEmpty) {
    // A device that exists but will not open is not counted.
    lib.present = {4};
    lib.refuseOpen = {4};
    std::vector<std::int32_t> list;
    EXPECT_EQ(comm.GetComPortList(list), 0);
}

}  // namespace

// The station scan reads the line itself, at its own pace, while the poll
// stands still: the bytes must reach it at once and nowhere else.
TEST_F(CommFixture, ReadNowTakesTheLineAtOnceAndLeavesTheBurstMachineryAlone) {
    ASSERT_EQ(comm.OpenComm(3, 9600, 0, 0), 0);
    comm.PausePolling();
    EXPECT_FALSE(pollTimer.enabled());
    lib.Push(3, Hex("01 03 02 12 34 B5 33"));
    // ReadNow returns the line's bytes at once, and a second call finds nothing. With the poll
    // paused, no burst starts, nothing is buffered and no OnComm follows.
    EXPECT_EQ(comm.ReadNow(), Hex("01 03 02 12 34 B5 33"));
    EXPECT_TRUE(comm.ReadNow().empty());
    ManualTime::advance(500);
    EXPECT_EQ(onComm, 0);
    EXPECT_EQ(comm.DataLen(), 0);
    EXPECT_FALSE(comm.RecvPending());
}

TEST_F(CommFixture, PausedPollStaysStillAcrossAnOpenAndResumesOnlyOnAnOpenPort) {
    // The pause flag outlasts an open. Resume clears it but starts the timer only on an open port.
    comm.PausePolling();
    ASSERT_EQ(comm.OpenComm(3, 9600, 0, 0), 0);
    EXPECT_FALSE(pollTimer.enabled()) << "an open while paused does not restart the poll";
    comm.CloseComm();
    comm.ResumePolling();
    EXPECT_FALSE(comm.PollingPaused());
    EXPECT_FALSE(pollTimer.enabled()) << "no poll for a closed port";
    ASSERT_EQ(comm.OpenComm(3, 9600, 0, 0), 0);
    comm.PausePolling();
    comm.ResumePolling();
    EXPECT_TRUE(pollTimer.enabled());
    lib.Push(3, Hex("AA"));
    ManualTime::advance(250);
    EXPECT_EQ(onComm, 1) << "the resumed poll reports bursts as before";
}

TEST_F(CommFixture, ReadNowOnAVanishedDeviceClosesThePortAndSaysSo) {
    int lost = 0;
    QObject::connect(&comm, &serial::cComm::OnLost, [&] { ++lost; });
    EXPECT_TRUE(comm.ReadNow().empty()) << "a closed port reads nothing";
    ASSERT_EQ(comm.OpenComm(3, 9600, 0, 0), 0);
    // gone makes port 3's device vanish. ReadNow then closes the port and raises OnLost once. The
    // earlier read on a closed port raised none.
    lib.gone.insert(3);
    EXPECT_TRUE(comm.ReadNow().empty());
    EXPECT_FALSE(comm.PortOpen());
    EXPECT_EQ(lost, 1);
}
