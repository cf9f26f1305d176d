// Fast replies under the manual clock, on the scripted line library: a reply
// of the length its request implies with a good CRC ends the request once
// the line has been quiet for 3.5 characters; every other burst still waits
// for the settle time, and with fast replies off nothing changes at all.
#include "FakeSerialLibrary.h"
#include "LineAccess.h"
#include "LineFrames.h"
#include "QtPrinters.h"
#include "line/Exchange.h"
#include "line/Lease.h"
#include "line/Line.h"
#include "line/ReplyBurst.h"
#include "platform/ManualTime.h"
#include "platform/Timer.h"
#include "serial/WireTime.h"
#include "serial/cComm.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using line::Outcome;
using platform::ManualTime;

constexpr int kPort = 1;
constexpr platform::Tick kStart = 1000;
// Long enough for every request of the tables to end, however it ends.
constexpr std::uint32_t kQuietMs = 2000;

using namespace linetest;
using linetest::Name;

std::string Name(kv27::ReplyMatch m) {
    switch (m) {
        case kv27::ReplyMatch::Answer: return "Answer";
        case kv27::ReplyMatch::Exception: return "Exception";
        case kv27::ReplyMatch::Foreign: return "Foreign";
        case kv27::ReplyMatch::Garbled: return "Garbled";
    }
    return "?";
}

// Bytes that one read of the line returns, this long after the request went out.
struct Piece {
    std::uint32_t atMs;
    std::string hex;
};

class FastReplyTest : public ::testing::Test {
protected:
    FastReplyTest() {
        ManualTime::enable(kStart);
        QObject::connect(&link.Exchange(), &line::Exchange::Received, [this](const line::Heard& h) {
            log.push_back("heard " + HexOf(h.reply) + " " + Name(h.match) + " @" + Since());
        });
    }
    ~FastReplyTest() override { ManualTime::disable(); }

    void Reopen(long baud) {
        link.Close();
        ASSERT_EQ(link.Open(kPort, static_cast<std::int32_t>(baud), 0, 0), 0);
    }
    std::string Since() const { return std::to_string(platform::GetTickCount() - sentAt); }
    // Sends `frame`, lets the pieces come in at their times, and returns
    // what was heard and how the request ended, in milliseconds after it
    // went out.
    std::vector<std::string> Run(const Bytes& frame, const std::vector<Piece>& pieces) {
        log.clear();
        line::Request r;
        r.frame = frame;
        r.done = [this](const line::Result& result) { log.push_back(Name(result.outcome) + " @" + Since()); };
        sentAt = platform::GetTickCount();
        link.Exchange().Submit(std::move(r));
        std::uint32_t at = 0;
        for (const Piece& p : pieces) {
            ManualTime::advance(p.atMs - at);
            at = p.atMs;
            lib.Push(kPort, Hex(p.hex));
        }
        ManualTime::advance(kQuietMs);
        return std::exchange(log, {});
    }

    FakeSerialLibrary lib;
    line::Line link{lib};
    std::vector<std::string> log;
    platform::Tick sentAt = 0;
};

// The read that takes a piece pushed at t is the 1 ms read at t + 1; the
// frame has ended at the first read at least the silence after it (3.65 ms
// of 3.5 characters at 9600 8N1: 4 ms on the manual clock; 1.75 ms above
// 19200: 2).
TEST_F(FastReplyTest, AWholeReplyEndsAfterTheSilenceAndAnyOtherBurstSettles) {
    struct Case {
        const char* what;
        long baud;
        const Bytes& request;
        std::vector<Piece> pieces;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"the whole reply at 9600",
         9600,
         kReadT1,
         {{10, "01 03 02 00 FA 38 07"}},
         {"heard 01 03 02 00 FA 38 07 Answer @15", "Answered @15"}},
        {"the whole reply at 115200",
         115200,
         kReadT1,
         {{10, "01 03 02 00 FA 38 07"}},
         {"heard 01 03 02 00 FA 38 07 Answer @13", "Answered @13"}},
        {"a reply split across reads",
         9600,
         kReadT1,
         {{10, "01 03 02"}, {12, "00 FA"}, {15, "38 07"}},
         {"heard 01 03 02 00 FA 38 07 Answer @20", "Answered @20"}},
        {"a reply split by a pause longer than the silence",
         9600,
         kReadT1,
         {{10, "01 03 02"}, {30, "00 FA 38 07"}},
         {"heard 01 03 02 00 FA 38 07 Answer @35", "Answered @35"}},
        {"the local echo first, then the reply",
         9600,
         kReadT1,
         {{10, "01 03 00 28 00 01 04 02"}, {20, "01 03 02 00 FA 38 07"}},
         {"heard 01 03 02 00 FA 38 07 Answer @25", "Answered @25"}},
        {"the echo and the reply in one read",
         115200,
         kReadT1,
         {{10, "01 03 00 28 00 01 04 02 01 03 02 00 FA 38 07"}},
         {"heard 01 03 02 00 FA 38 07 Answer @13", "Answered @13"}},
        {"an exception's five bytes",
         9600,
         kReadT1,
         {{10, "01 83 02 C0 F1"}},
         {"heard 01 83 02 C0 F1 Exception @15", "Exception @15"}},
        // Before any read has shown whether the adapter echoes, a write's
        // lone copy may be the echo: it settles (see the echo tests below).
        {"a write's lone copy on a line not known yet",
         9600,
         kWrite,
         {{10, "01 06 01 09 12 34 55 43"}},
         {"heard 01 06 01 09 12 34 55 43 Answer @311", "Answered @311"}},
        // From here on, the settle time: 300 ms after the last piece read.
        {"a longer burst",
         9600,
         kReadT1,
         {{10, "01 03 02 00 FA 38 07"}, {12, "00"}},
         {"heard 01 03 02 00 FA 38 07 00 Foreign @313", "NoAnswer @522"}},
        {"a broken CRC",
         9600,
         kReadT1,
         {{10, "01 03 02 00 FA 38 08"}},
         {"heard 01 03 02 00 FA 38 08 Garbled @311", "Garbled @522"}},
        {"a reply cut short",
         9600,
         kReadT1,
         {{10, "01 03 02 00 FA"}},
         {"heard 01 03 02 00 FA Garbled @311", "Garbled @522"}},
        {"only the echo of a read", 9600, kReadT1, {{10, "01 03 00 28 00 01 04 02"}}, {"NoAnswer @522"}},
        // Whole and quick, but another station's: the station rule holds.
        {"another station's reply",
         9600,
         kReadT1,
         {{10, "02 03 02 00 09 3C 42"}},
         {"heard 02 03 02 00 09 3C 42 Foreign @15", "NoAnswer @522"}},
    };
    link.SetFastReplies(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reopen(c.baud);
        EXPECT_EQ(Run(c.request, c.pieces), c.expected);
        EXPECT_TRUE(link.Exchange().Idle());
    }
}

// The silence is measured on the microsecond clock: a whole reply ends as
// soon as the 3.5 characters have passed, not at the next whole tick.
TEST(ReplyBurstTest, TheFrameEndsTheMicrosecondTheSilenceHasPassed) {
    struct Case {
        serial::LineFormat format;
        platform::MicroTick quietUs;
        bool complete;
    };
    const Case cases[] = {
        {{9600, 10}, 3645, false},   {{9600, 10}, 3646, true},    // 35 bits: 3645.8 µs
        {{9600, 11}, 4010, false},   {{9600, 11}, 4011, true},    // with parity: 4010.4 µs
        {{1200, 10}, 29166, false},  {{1200, 10}, 29167, true},   // 29166.7 µs
        {{19200, 10}, 1822, false},  {{19200, 10}, 1823, true},   // still 3.5 characters
        {{115200, 10}, 1749, false}, {{115200, 10}, 1750, true},  // fixed above 19200
    };
    constexpr platform::MicroTick kLastIn = 5'000'123;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.format.baud) + " baud, " + std::to_string(c.format.bitsPerChar) +
                     " bits, quiet " + std::to_string(c.quietUs) + " us");
        line::ReplyBurst burst;
        burst.Add(Hex("01 03 02"), kLastIn - 900);
        burst.Add(Hex("00 FA 38 07"), kLastIn);
        EXPECT_EQ(burst.Complete(kReadT1, c.format, kLastIn + c.quietUs, line::Echo::Unknown), c.complete);
        // A line that hands replies over whole (a gateway's) needs no silence.
        EXPECT_TRUE(burst.Complete(kReadT1, c.format, kLastIn, line::Echo::Unknown, true));
        EXPECT_EQ(burst.StartedAt(), static_cast<platform::Tick>((kLastIn - 900) / 1000)) << "the first piece's tick";
    }
}

// With fast replies off, or turned on and off again, the line keeps the
// window's timing: the port's 50 ms poll reads, the burst ends on its third
// quiet poll and settles for 300 ms.
TEST_F(FastReplyTest, OffTheLineKeepsTheWindowsTiming) {
    struct Case {
        const char* what;
        bool toggled;
    };
    const Case cases[] = {{"never on", false}, {"on, then off again", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reopen(9600);
        if (c.toggled) {
            link.SetFastReplies(true);
            link.SetFastReplies(false);
        }
        EXPECT_FALSE(link.Exchange().ReadsFast());
        EXPECT_TRUE(link.PollTimer().enabled());
        // Pushed at once: the first poll 50 ms after opening reads it.
        EXPECT_EQ(Run(kReadT1, {{0, "01 03 02 00 FA 38 07"}}),
                  (std::vector<std::string>{"heard 01 03 02 00 FA 38 07 Answer @500", "Answered @500"}));
        EXPECT_EQ(Run(kReadT1, {{10, "01 03 02 00 FA 38 08"}}),
                  (std::vector<std::string>{"heard 01 03 02 00 FA 38 08 Garbled @500", "Garbled @522"}));
        EXPECT_EQ(link.Exchange().ShortestCycleMs(8, 13), 522);
    }
}

TEST_F(FastReplyTest, TheShortestCycleFollowsTheTiming) {
    struct Case {
        long baud;
        bool fast;
        int cycleMs;  // 21 bytes on the wire, then the settle or the silence and the margin
    };
    const Case cases[] = {
        {9600, false, 22 + 200 + 300},
        {9600, true, 22 + 4 + 2},
        {115200, false, 2 + 200 + 300},
        {115200, true, 2 + 2 + 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.baud) + (c.fast ? " fast" : " settle"));
        Reopen(c.baud);
        link.SetFastReplies(c.fast);
        EXPECT_EQ(link.Exchange().ShortestCycleMs(8, 13), c.cycleMs);
        EXPECT_EQ(line::Exchange::CycleMs(8, 13, link.Port().Format(), c.fast), c.cycleMs);
    }
}

TEST_F(FastReplyTest, TheTimingChangesOnlyBetweenRequests) {
    Reopen(9600);
    line::Request r;
    r.frame = kReadT1;
    link.Exchange().Submit(std::move(r));
    link.SetFastReplies(true);
    EXPECT_FALSE(link.Exchange().ReadsFast()) << "the request in flight ends by the timing it went out with";
    EXPECT_TRUE(link.PollTimer().enabled());
    ManualTime::advance(kQuietMs);
    EXPECT_TRUE(link.Exchange().ReadsFast());
    EXPECT_FALSE(link.PollTimer().enabled()) << "one reader of the line at a time";
    EXPECT_EQ(Run(kReadT1, {{10, "01 03 02 00 FA 38 07"}}),
              (std::vector<std::string>{"heard 01 03 02 00 FA 38 07 Answer @15", "Answered @15"}));
}

// Detection drives the port as it always has, by the port's poll; the line
// given back reads fast again.
TEST_F(FastReplyTest, ALeaseGetsThePortsPollAndGivesTheFastReaderBack) {
    Reopen(9600);
    link.SetFastReplies(true);
    std::unique_ptr<line::Lease> lease = link.Borrow({}, line::Lease::Use::Port);
    ASSERT_TRUE(lease->Ready());
    EXPECT_FALSE(link.Exchange().ReadsFast());
    EXPECT_TRUE(link.PollTimer().enabled());
    // A borrower that starts the poll again after giving the line back (as
    // the scan's line does) does not share the line's bytes with the reader.
    lease.reset();
    line::TestAccess::Port(link).ResumePolling();
    EXPECT_TRUE(link.Exchange().ReadsFast());
    EXPECT_EQ(Run(kReadT1, {{10, "01 03 02 00 FA 38 07"}}),
              (std::vector<std::string>{"heard 01 03 02 00 FA 38 07 Answer @15", "Answered @15"}));
    EXPECT_FALSE(link.PollTimer().enabled());
}

TEST_F(FastReplyTest, TheDriverIsAskedForLowLatencyOnlyWithFastReplies) {
    Reopen(9600);
    EXPECT_EQ(lib.ports[kPort].lowLatency, -1) << "never asked while off";
    link.SetFastReplies(true);
    EXPECT_EQ(lib.ports[kPort].lowLatency, 1);
    Reopen(115200);
    EXPECT_EQ(lib.ports[kPort].lowLatency, 1) << "a port opened later is asked too";
    link.SetFastReplies(false);
    EXPECT_EQ(lib.ports[kPort].lowLatency, 0);
}

// A write is answered with its own echo, so on an adapter that echoes too
// the first copy is not the answer: ending on it would take the adapter's
// copy for the module's, report a refused write as done and leave the
// module's answer to be glued to the front of the next request's reply. A
// read tells which line this is; until one has, a lone copy settles.
TEST_F(FastReplyTest, AWritesLoneCopyEndsItOnlyOnALineKnownNotToEcho) {
    // Plain, then the port reopened at other settings (the PC following the
    // module: the same adapter), or closed and opened (maybe another one).
    enum class Line { Unknown, Echoes, Plain, PlainReopened, PlainClosedAndOpened, PlainLent };
    // The write's copy, as the adapter echoes it and as the module answers it.
    const std::string copy = "01 06 01 09 12 34 55 43";
    const auto answered = [&copy](int at) {
        const std::string when = " @" + std::to_string(at);
        return std::vector<std::string>{"heard " + copy + " Answer" + when, "Answered" + when};
    };
    struct Case {
        const char* what;
        Line line;
        std::vector<Piece> pieces;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"echoes: the adapter's copy, then the module's", Line::Echoes, {{10, copy}, {20, copy}}, answered(25)},
        {"echoes: only the adapter's copy, the settle time as the window has it",
         Line::Echoes,
         {{10, copy}},
         answered(311)},
        {"no echo: the module's lone copy is its answer", Line::Plain, {{10, copy}}, answered(15)},
        {"not known: the adapter's copy, then the module's", Line::Unknown, {{10, copy}, {20, copy}}, answered(25)},
        {"not known: the adapter's copy, then the module's refusal",
         Line::Unknown,
         {{10, copy}, {20, "01 86 03 02 61"}},
         {"heard 01 86 03 02 61 Exception @25", "Exception @25"}},
        {"not known: a lone copy settles", Line::Unknown, {{10, copy}}, answered(311)},
        {"no echo, the port reopened at 19200: still known", Line::PlainReopened, {{10, copy}}, answered(13)},
        {"no echo, the port closed and opened: not known again",
         Line::PlainClosedAndOpened,
         {{10, copy}},
         answered(311)},
        {"no echo, the line lent out (the borrower may open other ports): not known again",
         Line::PlainLent,
         {{10, copy}},
         answered(311)},
    };
    link.SetFastReplies(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reopen(9600);
        if (c.line == Line::Echoes) {
            EXPECT_EQ(Run(kReadT1, {{10, "01 03 00 28 00 01 04 02 01 03 02 00 FA 38 07"}}),
                      (std::vector<std::string>{"heard 01 03 02 00 FA 38 07 Answer @15", "Answered @15"}));
        }
        if (c.line != Line::Unknown && c.line != Line::Echoes) {
            EXPECT_EQ(Run(kReadT1, {{10, "01 03 02 00 FA 38 07"}}),
                      (std::vector<std::string>{"heard 01 03 02 00 FA 38 07 Answer @15", "Answered @15"}));
        }
        if (c.line == Line::PlainReopened) {
            ASSERT_EQ(link.Reopen(19200, 0, 0), 0);
            EXPECT_EQ(link.Port().Baudrate(), 19200);
        }
        if (c.line == Line::PlainClosedAndOpened) Reopen(9600);
        if (c.line == Line::PlainLent) {
            std::unique_ptr<line::Lease> lease = link.Borrow({}, line::Lease::Use::Port);
            ASSERT_TRUE(lease->Ready());
        }
        EXPECT_EQ(Run(kWrite, c.pieces), c.expected);
    }
}

// A handler that opens a message box runs an event loop; here the clock
// moves three seconds inside it, as the line and its timers would.
TEST_F(FastReplyTest, AHandlerThatSpinsTheEventLoopMisreadsNothing) {
    Reopen(9600);
    link.SetFastReplies(true);
    const auto request = [this](const char* name, const Bytes& frame, std::function<void()> box = {}) {
        line::Request r;
        r.frame = frame;
        r.done = [this, name, box](const line::Result& result) {
            log.push_back(std::string(name) + ": " + Name(result.outcome) + " " + HexOf(result.reply));
            if (box) box();
        };
        return r;
    };
    const auto box = [this] {
        ManualTime::advance(10);
        lib.Push(kPort, kId2Reply);
        ManualTime::advance(2990);
    };
    link.Exchange().Submit(request("reset", kWrite, box));
    link.Exchange().Submit(request("poll", Hex("02 03 00 21 00 01 D4 33")));
    lib.Push(kPort, kWrite);  // a write is answered with its own echo
    ManualTime::advance(kQuietMs);
    std::vector<std::string> ends;
    for (const std::string& l : log)
        if (l.rfind("heard", 0) != 0) ends.push_back(l);
    EXPECT_EQ(ends, (std::vector<std::string>{"reset: Answered 01 06 01 09 12 34 55 43",
                                              "poll: Answered 02 03 02 00 09 3C 42"}));
    EXPECT_TRUE(link.Exchange().Idle());
}

TEST_F(FastReplyTest, ADeviceLostMidReplyEndsTheRequestAndTheBurst) {
    Reopen(9600);
    link.SetFastReplies(true);
    bool lost = false;
    QObject::connect(&link.Exchange(), &line::Exchange::Lost, [&] { lost = true; });
    line::Request r;
    r.frame = kReadT1;
    r.done = [this](const line::Result& result) { log.push_back(Name(result.outcome)); };
    link.Exchange().Submit(std::move(r));
    lib.Push(kPort, Hex("01 03 02"));
    ManualTime::advance(5);
    lib.gone.insert(kPort);
    ManualTime::advance(kQuietMs);
    EXPECT_TRUE(lost);
    EXPECT_FALSE(link.PortOpen());
    EXPECT_EQ(log, (std::vector<std::string>{"Cancelled"})) << "the half reply is heard by nobody";
    EXPECT_TRUE(link.Exchange().Idle());
}

}  // namespace
