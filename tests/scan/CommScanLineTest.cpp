// The scan's line over the real serial port object on the scripted library.
#include "FakeSerialLibrary.h"
#include "platform/ManualTime.h"
#include "platform/Timer.h"
#include "scan/CommScanLine.h"
#include "serial/cComm.h"

#include <gtest/gtest.h>

#include <memory>

using platform::ManualTime;

namespace {

// The port object is held through a unique_ptr so the last test can destroy it while the line
// still refers to it; the line is declared after it, so it is built from a live object.
class CommLine : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock starts at 100 ms, which is why a read taken after advancing 50 and then 7 ms
        // is stamped 157.
        ManualTime::enable(100);
        // Hands the object the poll timer that the line's Begin stops and End restarts.
        comm->InitObject(&poll);
    }
    void TearDown() override { ManualTime::disable(); }

    FakeSerialLibrary lib;
    platform::Timer poll;
    std::unique_ptr<serial::cComm> comm = std::make_unique<serial::cComm>(lib);
    scan::CommScanLine line{*comm};
};

struct FormatCase {
    int baud, stop, parity;
    long expectedBaud;
    int expectedBits;
};

TEST_F(CommLine, FormatFollowsThePortsSettings) {
    // Each expected width fits 1 start and 8 data bits, one stop bit for code 0 and two for code
    // 1, plus one for any nonzero parity: 2400 with stop 1 and parity 1 gives 1 + 8 + 2 + 1 = 12.
    for (const FormatCase& c : {FormatCase{9600, 0, 0, 9600, 10}, FormatCase{115200, 0, 2, 115200, 11},
                                FormatCase{2400, 1, 1, 2400, 12}, FormatCase{56000, 1, 0, 56000, 11}}) {
        ASSERT_EQ(comm->OpenComm(3, c.baud, c.stop, c.parity), 0);
        EXPECT_EQ(line.Format().baud, c.expectedBaud) << c.baud;
        EXPECT_EQ(line.Format().bitsPerChar, c.expectedBits) << c.baud;
        // Closed after each case, so the next case opens port 3 afresh.
        comm->CloseComm();
    }
}

TEST_F(CommLine, TheScanHoldsThePollStillAndReadsStampedBytes) {
    ASSERT_EQ(comm->OpenComm(3, 9600, 0, 0), 0);
    lib.Push(3, Hex("EE"));
    // The poll gathers the byte pushed before the scan, so Begin has something to throw away.
    ManualTime::advance(50);
    ASSERT_EQ(comm->DataLen(), 1);
    line.Begin();
    EXPECT_FALSE(poll.enabled());
    EXPECT_EQ(comm->DataLen(), 0) << "what the poll gathered before is nobody's";
    EXPECT_TRUE(line.Write(Hex("01 03 00 21 00 01 D4 00")));
    EXPECT_EQ(lib.Written(3).back(), Hex("01 03 00 21 00 01 D4 00"));
    ManualTime::advance(7);
    lib.Push(3, Hex("01 03 02"));
    const scan::LineRead r = line.Read();
    EXPECT_EQ(r.bytes, Hex("01 03 02"));
    EXPECT_EQ(r.at, 157u);
    EXPECT_FALSE(r.lost);
    line.End();
    EXPECT_TRUE(poll.enabled());
}

TEST_F(CommLine, AClosedOrVanishedPortOrAGoneObjectIsALostLine) {
    EXPECT_FALSE(line.Open());
    EXPECT_TRUE(line.Read().lost);
    EXPECT_FALSE(line.Write(Hex("01")));
    ASSERT_EQ(comm->OpenComm(3, 9600, 0, 0), 0);
    // Marking the port gone makes the next read lost and leaves the port closed.
    lib.gone.insert(3);
    EXPECT_TRUE(line.Read().lost);
    EXPECT_FALSE(comm->PortOpen());
    comm.reset();
    EXPECT_TRUE(line.Read().lost);
    line.End();  // nothing left to resume: no crash
    // With the object destroyed, the format reads as baud 0.
    EXPECT_EQ(line.Format().baud, 0);
}

}  // namespace
