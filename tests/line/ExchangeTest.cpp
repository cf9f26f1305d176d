// The exchange and its lease under the manual clock, on the scripted line
// library: the order requests go out in, a lease that waits for the request
// in flight, the late-burst limit, the line lost under a lease, a handler
// that runs an event loop of its own, and the link statistics.
#include "FakeSerialLibrary.h"
#include "LineAccess.h"
#include "LineFrames.h"
#include "ScriptedModule.h"
#include "QtPrinters.h"
#include "line/Exchange.h"
#include "line/Lease.h"
#include "line/Line.h"
#include "platform/ManualTime.h"
#include "protocol/Module1.h"
#include "serial/LateBurst.h"
#include "serial/cComm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using line::Outcome;
using platform::ManualTime;

constexpr int kPort = 1;
constexpr platform::Tick kStart = 1000;

using namespace linetest;

class ExchangeTest : public ::testing::Test {
protected:
    ExchangeTest() {
        ManualTime::enable(kStart);
        link.Open(kPort, 9600, 0, 0);
        QObject::connect(&ex(), &line::Exchange::Sent, [this](const line::Request& r, bool) {
            log.push_back("sent " + HexOf(r.frame) + " @" + std::to_string(platform::GetTickCount()));
        });
        QObject::connect(&ex(), &line::Exchange::HeldChanged,
                         [this](bool held) { log.push_back(held ? "held" : "free"); });
        QObject::connect(&ex(), &line::Exchange::Lost, [this] { log.push_back("lost"); });
    }
    ~ExchangeTest() override { ManualTime::disable(); }

    line::Exchange& ex() { return link.Exchange(); }
    // A request whose ending is logged as "<name>: <outcome> <reply>".
    line::Request Req(const std::string& name, const Bytes& frame, line::Origin origin = line::Origin::Button,
                      std::function<void()> onDone = {}) {
        line::Request r;
        r.frame = frame;
        r.origin = origin;
        r.done = [this, name, onDone](const line::Result& result) {
            endedAt = platform::GetTickCount();
            log.push_back(name + ": " + Name(result.outcome) + (result.reply.empty() ? "" : " " + HexOf(result.reply)));
            if (onDone) onDone();
        };
        return r;
    }
    // Bytes that come in after `afterMs`, whatever was asked.
    void PushAfter(int afterMs, const Bytes& bytes) {
        ManualTime::advance(static_cast<std::uint32_t>(afterMs));
        lib.Push(kPort, bytes);
    }
    std::vector<std::string> Take() { return std::exchange(log, {}); }

    ScriptedModule lib;
    line::Line link{lib};
    std::vector<std::string> log;
    platform::Tick endedAt = 0;
};

TEST_F(ExchangeTest, RequestsGoOutOneAtATimeInTheOrderHandedIn) {
    lib.replies = {kT1Reply, kId2Reply, std::nullopt};
    ex().Submit(Req("a", kReadT1));
    ex().Submit(Req("poll", kReadId2, line::Origin::Poll));
    ex().Submit(Req("b", kReadT1));
    EXPECT_EQ(ex().Waiting(), 2u);
    ManualTime::advance(3000);
    // An answer read by the 50 ms poll at once ends its burst on the third
    // quiet poll and settles 300 ms later; silence ends at the deadline
    // (21 bytes at 9600 8N1, and 500 ms).
    EXPECT_EQ(Take(), (std::vector<std::string>{
                          "sent 01 03 00 28 00 01 04 02 @1000",
                          "a: Answered 01 03 02 00 FA 38 07",
                          "sent 02 03 00 21 00 01 D4 33 @1500",
                          "poll: Answered 02 03 02 00 09 3C 42",
                          "sent 01 03 00 28 00 01 04 02 @1950",
                          "b: NoAnswer",
                      }));
    EXPECT_EQ(endedAt, 2472u);
}

TEST_F(ExchangeTest, ALeaseIsReadyOnlyOnceTheRequestInFlightHasEnded) {
    struct Case {
        const char* how;
        std::optional<Bytes> reply;  // after 100 ms; none: silence
        std::vector<std::string> ending;
        platform::Tick readyAfter;
    };
    const Case cases[] = {
        {"answered", kT1Reply, {"a: Answered 01 03 02 00 FA 38 07"}, 500},
        {"no answer by its deadline", std::nullopt, {"a: NoAnswer"}, 522},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        const platform::Tick t0 = platform::GetTickCount();
        lib.replies = {c.reply, kId2Reply};
        ex().Submit(Req("a", kReadT1));
        ex().Submit(Req("poll", kReadId2, line::Origin::Poll));
        ex().Submit(Req("b", kReadId2));
        // Detection's kind of lease: the borrower drives the port itself.
        std::unique_ptr<line::Lease> lease = link.Borrow({}, line::Lease::Use::Port);
        ASSERT_NE(lease, nullptr);
        EXPECT_EQ(link.Borrow(), nullptr) << "one borrower at a time";
        std::optional<platform::Tick> readyAt;
        lease->WhenReady([&] { readyAt = platform::GetTickCount(); });
        EXPECT_EQ(Take(), (std::vector<std::string>{"sent 01 03 00 28 00 01 04 02 @" + std::to_string(t0), "poll: Held",
                                                    "held"}))
            << "held at once; the waiting poll's moment passes";
        EXPECT_FALSE(readyAt);
        ex().Submit(Req("late poll", kReadId2, line::Origin::Poll));
        ManualTime::advance(2000);
        ASSERT_TRUE(readyAt);
        EXPECT_EQ(*readyAt - t0, c.readyAfter);
        std::vector<std::string> expected{"late poll: Held"};
        expected.insert(expected.end(), c.ending.begin(), c.ending.end());
        EXPECT_EQ(Take(), expected) << "nothing of ours goes out while the borrower has the line";
        EXPECT_EQ(ex().CmdType(), -1);
        // Given back: the button that waited goes out.
        lease.reset();
        EXPECT_EQ(Take(), (std::vector<std::string>{
                              "free", "sent 02 03 00 21 00 01 D4 33 @" + std::to_string(platform::GetTickCount())}));
        ManualTime::advance(2000);
        Take();
    }
}

TEST_F(ExchangeTest, ABurstThatNeverFallsQuietEndsTheRequestAtTheLateBurstLimit) {
    ex().Submit(Req("a", kReadT1));
    // A talker that starts inside the answer window and never stops.
    ManualTime::advance(400);
    for (int t = 0; t < 3000; t += 40) PushAfter(40, Hex("55"));
    const std::vector<std::string> got = Take();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1], "a: NoAnswer");
    EXPECT_EQ(endedAt, 1522u + serial::LateBurst::kLimitMs) << "the deadline, then the limit in rechecks";
    ex().Submit(Req("b", kReadT1));
    EXPECT_TRUE(ex().InFlight()) << "the next request is not held up by the talker";
}

TEST_F(ExchangeTest, TheLineLostUnderALeaseEndsTheLease) {
    std::unique_ptr<line::Lease> lease = link.Borrow();
    ASSERT_TRUE(lease->Ready());
    bool lostSignal = false;
    QObject::connect(lease.get(), &line::Lease::LineLost, [&] { lostSignal = true; });
    lib.gone.insert(kPort);
    ManualTime::advance(100);
    EXPECT_TRUE(lostSignal);
    EXPECT_TRUE(lease->Ended());
    EXPECT_FALSE(lease->Listen());
    EXPECT_FALSE(ex().Held());
    EXPECT_FALSE(link.PortOpen());
    EXPECT_EQ(Take(), (std::vector<std::string>{"held", "lost", "free"}));
    lease.reset();
    EXPECT_TRUE(Take().empty()) << "a lease that ended is given back once only";
    EXPECT_NE(link.Borrow(), nullptr);
}

TEST_F(ExchangeTest, ALeaseTakenOnAClosedLineOutlivesAPortThatVanishes) {
    link.Close();
    std::unique_ptr<line::Lease> lease = link.Borrow({}, line::Lease::Use::Port);
    ASSERT_TRUE(lease->Ready());
    // Detection opens port after port; one of them goes away.
    line::TestAccess::Port(*lease)->OpenComm(kPort, 9600, 0, 0);
    lib.gone.insert(kPort);
    ManualTime::advance(100);
    EXPECT_FALSE(lease->Ended());
    EXPECT_TRUE(ex().Held());
}

// A handler that opens a message box runs an event loop; here the clock
// moves three seconds inside it, as the line and its timers would.
TEST_F(ExchangeTest, AHandlerThatSpinsTheEventLoopMisreadsNothing) {
    struct Case {
        const char* what;
        std::optional<Bytes> pollReply;  // pushed inside the handler
        std::string pollEnding;
    };
    const Case cases[] = {
        {"the poll behind it gets no answer", std::nullopt, "poll: NoAnswer"},
        {"the poll behind it is answered", kId2Reply, "poll: Answered 02 03 02 00 09 3C 42"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Take();
        const auto box = [&] {
            log.push_back("box opens");
            ManualTime::advance(100);
            if (c.pollReply) lib.Push(kPort, *c.pollReply);
            ManualTime::advance(2900);
            log.push_back("box closes");
        };
        lib.replies = {kWrite, std::nullopt};  // a write is answered with its own echo
        ex().Submit(Req("reset", kWrite, line::Origin::Button, box));
        ex().Submit(Req("poll", kReadId2, line::Origin::Poll));
        ManualTime::advance(1000);
        const std::vector<std::string> got = Take();
        const auto has = [&](const std::string& line) { return std::find(got.begin(), got.end(), line) != got.end(); };
        EXPECT_TRUE(has("reset: Answered 01 06 01 09 12 34 55 43")) << testing::PrintToString(got);
        EXPECT_TRUE(has(c.pollEnding)) << testing::PrintToString(got);
        EXPECT_FALSE(has("poll: Answered 01 06 01 09 12 34 55 43")) << "the reset's echo answers no poll";
        EXPECT_FALSE(ex().InFlight());
    }
}

TEST_F(ExchangeTest, EveryRequestLandsInExactlyOneOutcomeOfTheStatistics) {
    struct Step {
        const Bytes& request;
        std::optional<Bytes> reply;  // none: silence
    };
    const Bytes badCrc = Hex("01 03 02 00 FA 38 08");
    const Step steps[] = {
        {kReadT1, kT1Reply},      // answered
        {kReadT1, std::nullopt},  // no answer
        {kReadT1, badCrc},        // a bad CRC and nothing better: the request's outcome
        {kReadT1, kException},    // an exception
        {kReadT1, kReadT1},       // an echoing adapter's copy alone: a frame apart, then no answer
        {kReadId2, kId2Reply},    // answered, another station
        {kReadId2, kT1Reply},     // station 1's frame: a frame apart, then no answer
    };
    for (const Step& s : steps) {
        lib.replies = {s.reply};
        ex().Submit(Req("r", s.request));
        ManualTime::advance(2000);
    }
    // The port that takes no bytes: tried, and not sent.
    lib.refuseWrite.insert(kPort);
    ex().Submit(Req("r", kReadId2));
    ManualTime::advance(2000);

    const std::vector<line::StationRow> rows = ex().Stats().Rows();
    ASSERT_EQ(rows.size(), 2u);
    struct Want {
        std::uint8_t station;
        std::uint64_t sent, answered, noAnswer, badCrc, exception, notSent, notAnAnswer;
    };
    const Want want[] = {{1, 5, 1, 2, 1, 1, 0, 1}, {2, 3, 1, 1, 0, 0, 1, 1}};
    for (std::size_t i = 0; i < 2; ++i) {
        const line::StationRow& r = rows[i];
        const Want& w = want[i];
        SCOPED_TRACE(static_cast<int>(w.station));
        EXPECT_EQ(r.station, w.station);
        EXPECT_EQ(r.sent, w.sent);
        EXPECT_EQ(r.answered, w.answered);
        EXPECT_EQ(r.noAnswer, w.noAnswer);
        EXPECT_EQ(r.badCrc, w.badCrc);
        EXPECT_EQ(r.exception, w.exception);
        EXPECT_EQ(r.notSent, w.notSent);
        EXPECT_EQ(r.notAnAnswer, w.notAnAnswer);
        EXPECT_EQ(r.answered + r.noAnswer + r.badCrc + r.exception + r.notSent, r.sent) << "the outcomes add up";
    }
    const line::StationRow total = ex().Stats().Total();
    EXPECT_EQ(total.answered + total.noAnswer + total.badCrc + total.exception + total.notSent, total.sent);
    // Each request goes out on a poll's tick and is answered at once; the
    // next poll, 50 ms on, sees the first byte: 41 ms after the request's
    // last byte left (8 bytes at 9600 8N1 take 9 ms).
    const line::StationRow& one = rows[0];
    ASSERT_TRUE(one.turnaround);
    EXPECT_EQ(one.turnaround->samples, 2u) << "the answer and the exception";
    EXPECT_EQ(one.turnaround->min, 41u);
    EXPECT_EQ(one.turnaround->max, 41u);
    ASSERT_TRUE(rows[1].turnaround);
    EXPECT_EQ(rows[1].turnaround->samples, 1u);
    ex().ResetStats();
    EXPECT_TRUE(ex().Stats().Empty());
}

// A session on the line: the borrower's requests go through the exchange,
// and everybody else's wait.
class SessionTest : public ExchangeTest {
protected:
    line::Request Leased(const std::string& name, const Bytes& frame, line::Timing timing = {}) {
        line::Request r = Req(name, frame);
        r.timing = timing;
        return r;
    }
};

TEST_F(SessionTest, TheBorrowersRequestsGoOutThroughTheExchangeAndOthersWait) {
    lib.replies = {kT1Reply, kException, kId2Reply};
    std::vector<line::Origin> origins;
    QObject::connect(&ex(), &line::Exchange::Received, [&](const line::Heard& h) {
        if (h.against) origins.push_back(h.against->origin);
    });
    std::unique_ptr<line::Lease> lease = link.Borrow(QStringLiteral("校准"));
    ASSERT_TRUE(lease->Ready());
    EXPECT_FALSE(lease->Listen()) << "a session never holds the raw port";
    EXPECT_EQ(line::TestAccess::Port(*lease), nullptr);
    EXPECT_EQ(link.HeldMessage(), QStringLiteral("校准正在使用线路, 请稍后再试"));
    EXPECT_EQ(link.Borrow(QStringLiteral("站点扫描")), nullptr);
    ex().Submit(Req("button", kReadId2));
    ex().Submit(Req("poll", kReadId2, line::Origin::Poll));
    lease->Submit(Leased("lease 1", kReadT1));
    lease->Submit(Leased("lease 2", kReadT1));
    ManualTime::advance(100);
    const platform::Tick t0 = kStart;
    EXPECT_EQ(Take(),
              (std::vector<std::string>{"held", "poll: Held", "sent 01 03 00 28 00 01 04 02 @" + std::to_string(t0),
                                        "lease 1: Answered 01 03 02 00 FA 38 07",
                                        "sent 01 03 00 28 00 01 04 02 @" + std::to_string(t0 + 5),
                                        "lease 2: Exception 01 83 02 C0 F1"}))
        << "the lease reads fast (the answer read 1 ms on, whole 3.5 characters later), and the button waits";
    lease.reset();
    ManualTime::advance(1000);
    const std::vector<std::string> after = Take();
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0], "free");
    EXPECT_EQ(after[2], "button: Answered 02 03 02 00 09 3C 42");
    EXPECT_EQ(origins, (std::vector<line::Origin>{line::Origin::Lease, line::Origin::Lease, line::Origin::Button}))
        << "the window tells the borrower's replies from its own";
    EXPECT_EQ(ex().Stats().Total().sent, 3u) << "the borrower's requests are the line's traffic";
}

TEST_F(SessionTest, ARequestInFlightWhenTheLeaseGoesEndsOnTheLineUnheard) {
    lib.replies = {std::nullopt, kId2Reply};
    std::unique_ptr<line::Lease> lease = link.Borrow();
    lease->Submit(Leased("lease", kReadT1));
    ex().Submit(Req("button", kReadId2));
    ManualTime::advance(10);
    lease.reset();
    // The module's late answer to the lease's request must not be taken
    // for the button's: the button goes out once that request has ended.
    ManualTime::advance(20);
    lib.Push(kPort, kT1Reply);
    ManualTime::advance(3000);
    const std::vector<std::string> got = Take();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(std::count_if(got.begin(), got.end(), [](const std::string& l) { return l.rfind("lease", 0) == 0; }), 0)
        << "nobody is left to tell";
    EXPECT_NE(std::find(got.begin(), got.end(), "button: Answered 02 03 02 00 09 3C 42"), got.end())
        << testing::PrintToString(got);
}

TEST_F(SessionTest, TheBorrowersOwnTimingDecidesWhenARequestEnds) {
    struct Case {
        const char* what;
        std::optional<Bytes> reply;
        int afterMs;  // when it comes in
        line::Timing timing;
        std::string ending;
        platform::Tick endsAfter;
    };
    const Bytes garbled = Hex("01 03 02 00 FA 38 08");
    const Case cases[] = {
        // The answer window closes: silence ends the request at once.
        {"silent", std::nullopt, 0, {27, 20, 294}, "r: NoAnswer", 27},
        // A reply begun in the window (read on the next millisecond) ends 3.5
        // characters after it came in.
        {"answered late in its window", kT1Reply, 26, {27, 20, 294}, "r: Answered 01 03 02 00 FA 38 07", 31},
        // A burst that is not an answer is judged once quiet for 20 ms.
        {"garbled", garbled, 5, {27, 20, 294}, "r: Garbled 01 03 02 00 FA 38 08", 26},
        // Without timing of its own, the exchange's deadline (wire + 500 ms).
        {"the exchange's own deadline", std::nullopt, 0, {}, "r: NoAnswer", 522},
    };
    std::unique_ptr<line::Lease> lease = link.Borrow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Take();
        const platform::Tick t0 = platform::GetTickCount();
        lease->Submit(Leased("r", kReadT1, c.timing));
        if (c.reply) PushAfter(c.afterMs, *c.reply);
        ManualTime::advance(1000);
        const std::vector<std::string> got = Take();
        ASSERT_EQ(got.size(), 2u) << testing::PrintToString(got);
        EXPECT_EQ(got[1], c.ending);
        EXPECT_EQ(endedAt - t0, c.endsAfter);
    }
}

}  // namespace
