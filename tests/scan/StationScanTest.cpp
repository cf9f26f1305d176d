// The scan engine on a scripted line under the manual clock: every window,
// wait and verdict is exact and instant.
#include "ScriptedLine.h"
#include "line/Exchange.h"
#include "line/Lease.h"
#include "line/Line.h"
#include "scan/ScanTiming.h"
#include "scan/StationScan.h"

#include "serial/cComm.h"

#include <gtest/gtest.h>

#include <memory>

using platform::ManualTime;
using scan::Finding;
using scan::ScanEnd;
using scan::StationScan;

namespace {

// Each reply carries the station's ID in its fourth and fifth bytes; stations 1 and 42 share
// 0x1234, so both count as a shared ID while 7 does not.
const char kReply1[] = "01 03 02 12 34 B5 33";   // station 1, ID 0x1234
const char kReply7[] = "07 03 02 BE EF 00 68";   // station 7, ID 0xBEEF
const char kReply42[] = "2A 03 02 12 34 91 35";  // station 42, ID 0x1234 again
// Function 0x83 marks an exception to the read, here code 2, yet the station still counts as
// found.
const char kException5[] = "05 83 02 81 30";     // station 5 refuses the read
constexpr int kWindow9600 = 27;                  // 8 N 1, default turnaround

struct WindowCase {
    const char* name;
    long baud;
    int bitsPerChar;
    int turnaroundMs;
    int windowMs;
};

class Windows : public ::testing::TestWithParam<WindowCase> {};

// Request on the wire + turnaround + 3.5 characters (1.75 ms above 19200).
TEST_P(Windows, FollowTheLineRate) {
    const WindowCase& c = GetParam();
    EXPECT_EQ(scan::timing::WindowMs(8, {c.baud, c.bitsPerChar}, c.turnaroundMs), c.windowMs);
}

// Each window is rounded up to a whole millisecond: 9600 8E1 gives 9.17 + 15 + 4.02 = 28.19, so
// 29.
INSTANTIATE_TEST_SUITE_P(Rates, Windows,
                         ::testing::Values(WindowCase{"b9600_8N1", 9600, 10, 15, 27},     // 8.34 + 15 + 3.65 ms
                                           WindowCase{"b9600_8E1", 9600, 11, 15, 29},     // 9.17 + 15 + 4.02
                                           WindowCase{"b9600_slow", 9600, 10, 100, 112},  // a slow device's turnaround
                                           WindowCase{"b2400_8N1", 2400, 10, 15, 63},     // 33.34 + 15 + 14.59
                                           WindowCase{"b300_8N2", 300, 11, 15, 437},      // 293.34 + 15 + 128.34
                                           WindowCase{"b19200_8N1", 19200, 10, 15, 21},   // 4.17 + 15 + 1.83
                                           WindowCase{"b38400_8N1", 38400, 10, 15, 19},   // 2.09 + 15 + 1.75 fixed
                                           WindowCase{"b115200_8N1", 115200, 10, 15, 18}),  // 0.70 + 15 + 1.75 fixed
                         [](const auto& info) { return info.param.name; });

class Scan : public ::testing::Test {
protected:
    // The clock starts at 5000 ms; Ended is recorded so each test can check how the scan ended and
    // that it ended once.
    void SetUp() override {
        ManualTime::enable(5000);
        link = std::make_unique<line::Line>(line);
        ASSERT_EQ(link->Open(kCom, 9600, 0, 0), serial::cComm::Opened);
        QObject::connect(&engine, &StationScan::Ended, [this](ScanEnd how) { ended.push_back(how); });
    }
    void TearDown() override {
        // The lease is dropped before the line it was borrowed from.
        lease.reset();
        link.reset();
        ManualTime::disable();
    }

    void Answer(int address, std::vector<ScriptedLine::Piece> pieces) { line.answers[address] = std::move(pieces); }
    // The lease is borrowed only once, so a restart reuses it; if the line behind it is no longer
    // ready, the scan is not started.
    bool Start(int first = 1, int last = 247, int turnaround = scan::timing::kDefaultTurnaroundMs) {
        startedAt = ManualTime::now();
        if (!lease) lease = link->Borrow();
        if (!lease->Ready()) return false;
        return engine.Start(*lease, link->Port().Format(), {first, last, turnaround});
    }
    void RunToEnd() {
        // Advances one millisecond at a time so every window edge is hit, capped at 100000 steps
        // so a scan that never ends fails instead of hanging.
        for (int i = 0; i < 100000 && engine.Running(); ++i) ManualTime::advance(1);
    }
    const scan::Station* At(int address) const {
        for (const scan::Station& s : engine.Stations())
            if (s.address == address) return &s;
        return nullptr;
    }
    platform::Tick Elapsed() const { return ManualTime::now() - startedAt; }

    static constexpr int kCom = 1;
    ScriptedLine line;
    std::unique_ptr<line::Line> link;
    std::unique_ptr<line::Lease> lease;
    StationScan engine;
    std::vector<ScanEnd> ended;
    platform::Tick startedAt = 0;
};

TEST_F(Scan, FindsEveryStationWithItsIdAndFlagsTheRepeatedOne) {
    Answer(1, {{5, Hex(kReply1)}});
    Answer(7, {{12, Hex(kReply7)}});
    Answer(42, {{9, Hex(kReply42)}});
    Answer(5, {{6, Hex(kException5)}});
    // Default range 1 to 247 with the default turnaround.
    ASSERT_TRUE(Start());
    RunToEnd();

    ASSERT_EQ(ended, std::vector<ScanEnd>{ScanEnd::Completed});
    ASSERT_EQ(engine.Stations().size(), 4u);
    EXPECT_EQ(engine.FoundCount(), 4);
    const scan::Station* s7 = At(7);
    ASSERT_TRUE(s7);
    EXPECT_EQ(s7->finding, Finding::Answer);
    EXPECT_EQ(s7->id, 0xBEEF);
    EXPECT_EQ(s7->answerMs, 12);
    EXPECT_FALSE(engine.SharedId(*s7));
    EXPECT_TRUE(engine.SharedId(*At(1)));
    EXPECT_TRUE(engine.SharedId(*At(42)));
    EXPECT_EQ(At(5)->finding, Finding::Exception);
    EXPECT_EQ(At(5)->exceptionCode, 2);
    EXPECT_TRUE(At(5)->Found()) << "an exception reply means a device is there";

    // One request per station, in order; the scan took exactly its schedule:
    // the window of each silent station, each reply's time plus the silence.
    ASSERT_EQ(line.written.size(), 247u);
    for (int a = 1; a <= 247; ++a) EXPECT_EQ(line.written[a - 1].second, StationScan::RequestFor(a)) << a;
    EXPECT_EQ(line.written[6].second, Hex("07 03 00 21 00 01 D4 66"));
    const int silence = serial::SilenceMs({9600, 10});
    // 243 silent stations cost 27 ms each, 6561 ms; the four that answer cost their reply times, 5
    // + 12 + 9 + 6 = 32 ms, plus one silence each.
    EXPECT_EQ(engine.ScheduleMs(), 243 * kWindow9600 + (5 + 12 + 9 + 6) + 4 * silence);
    EXPECT_EQ(Elapsed(), engine.ScheduleMs());
    const line::StationRow total = link->Exchange().Stats().Total();
    EXPECT_EQ(total.sent, 0u) << "a scan's probes are not the line's traffic";
}

TEST_F(Scan, SilentStationsCostTheirWindowEachAndTheTimeLeftCountsDown) {
    ASSERT_TRUE(Start(1, 20));
    EXPECT_EQ(engine.WindowMs(), kWindow9600);
    // 20 stations of 27 ms: 540 ms remain before any time passes.
    EXPECT_EQ(engine.TimeLeftMs(), 20 * kWindow9600);
    // After 274 ms ten windows have closed and station 11 is being asked; 540 - 274 = 266 ms are
    // left.
    ManualTime::advance(10 * kWindow9600 + 4);
    EXPECT_EQ(engine.Current(), 11);
    EXPECT_EQ(engine.Tried(), 10);
    EXPECT_EQ(engine.TimeLeftMs(), 10 * kWindow9600 - 4);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(line.written[i].first - line.written[0].first, static_cast<platform::Tick>(i * kWindow9600));
    RunToEnd();
    EXPECT_EQ(Elapsed(), static_cast<platform::Tick>(20 * kWindow9600));
    EXPECT_TRUE(engine.Stations().empty());
}

// A reply belongs to the window in which it began.
struct LateCase {
    const char* name;
    std::vector<ScriptedLine::Piece> station6;  // relative to station 6's request
    int expectedAnswerMs;
    bool late;
    int requestsTo7;
    int deafTo7 = 0;  // station 7's first requests that crossed station 6's reply
};

class LateReplies : public Scan, public ::testing::WithParamInterface<LateCase> {};

TEST_P(LateReplies, GoToTheStationTheyAnswer) {
    const LateCase& c = GetParam();
    Answer(6, c.station6);
    // Station 7 answers once station 6's reply has left the wire.
    Answer(7, {{12, Hex(kReply7)}});
    // Zero unless a case says station 7 missed its first request while station 6's reply was still
    // arriving.
    line.deaf[7] = c.deafTo7;
    ASSERT_TRUE(Start(5, 9));
    RunToEnd();
    ASSERT_EQ(engine.Stations().size(), 2u);
    const scan::Station* s6 = At(6);
    ASSERT_TRUE(s6);
    EXPECT_EQ(s6->finding, Finding::Answer);
    EXPECT_EQ(s6->reply, Hex("06 03 02 00 06 8D 86"));
    EXPECT_EQ(s6->answerMs, c.expectedAnswerMs);
    EXPECT_EQ(s6->late, c.late);
    ASSERT_TRUE(At(7)) << "the next station is found all the same";
    EXPECT_EQ(At(7)->id, 0xBEEF);
    EXPECT_EQ(line.RequestsTo(7), c.requestsTo7);
    // Station 6 is listed ahead of 7 even when its reply arrived in 7's window.
    EXPECT_EQ(engine.Stations().front().address, 6);
}

// A reply starting at 26 or 27 ms falls in station 6's window; one starting at 30 is past it, so
// it is marked late, and station 7, deaf to its first request, is asked twice.
INSTANTIATE_TEST_SUITE_P(Cases, LateReplies,
                         ::testing::Values(
                             // Begins 1 ms before the window ends and ends 8 ms after it.
                             LateCase{
                                 "EndsAfterItsWindow", {{26, Hex("06 03")}, {35, Hex("02 00 06 8D 86")}}, 26, false, 1},
                             // Its first byte is read on the window's last tick.
                             LateCase{"BeginsOnTheLastTick", {{27, Hex("06 03 02 00 06 8D 86")}}, 27, false, 1},
                             // Begins only in station 7's window: still station 6's, and 7 is asked again.
                             LateCase{"BeginsInTheNextWindow", {{30, Hex("06 03 02 00 06 8D 86")}}, 30, true, 2, 1}),
                         [](const auto& info) { return info.param.name; });

TEST_F(Scan, AGarbledBurstIsACollisionNotAStation) {
    // Two modules at address 3 answer at once (IDs 0 and 1): on the pair
    // their bytes overlay, and the CRC no longer fits.
    Answer(3, {{5, Hex("03 03 02 00 00 00 04")}});
    // Station 4's clean reply right after the garbled one shows that the scan carries on.
    Answer(4, {{5, Hex("04 03 02 00 04 75 87")}});
    ASSERT_TRUE(Start(1, 6));
    RunToEnd();
    ASSERT_EQ(engine.Stations().size(), 2u);
    const scan::Station* s3 = At(3);
    ASSERT_TRUE(s3);
    // The bytes are kept, but a reply whose CRC does not fit is not counted as found.
    EXPECT_EQ(s3->finding, Finding::Collision);
    EXPECT_FALSE(s3->Found());
    EXPECT_EQ(s3->reply, Hex("03 03 02 00 00 00 04"));
    EXPECT_EQ(engine.FoundCount(), 1);
    ASSERT_TRUE(At(4));
    EXPECT_EQ(At(4)->id, 4);
    EXPECT_EQ(ended, std::vector<ScanEnd>{ScanEnd::Completed});
}

TEST_F(Scan, NoiseThatNeverFallsQuietEndsAtTheLongestFrame) {
    std::vector<ScriptedLine::Piece> noise;
    // A byte every 5 ms from 3 to 293 ms, which the scan is expected to treat as a frame that
    // never falls quiet.
    for (int t = 3; t < 294; t += 5) noise.push_back({t, Hex("55")});
    Answer(2, noise);
    ASSERT_TRUE(Start(1, 3));
    RunToEnd();
    ASSERT_EQ(engine.Stations().size(), 1u);
    EXPECT_EQ(At(2)->finding, Finding::Collision);
    // 256 characters at 9600 take 267 ms; then the next station is asked,
    // the line being no quieter for waiting.
    EXPECT_EQ(line.written[2].first - line.written[1].first, static_cast<platform::Tick>(kWindow9600 + 267));
}

TEST_F(Scan, AnEchoingAdapterIsNotAStation) {
    // The adapter hands back each request at once; the scan must pass over that copy, so station
    // 2's answer is still timed at 10 ms from its request.
    line.echo = true;
    Answer(2, {{10, Hex("02 03 02 00 02 7D 85")}});
    ASSERT_TRUE(Start(1, 3));
    RunToEnd();
    ASSERT_EQ(engine.Stations().size(), 1u);
    EXPECT_EQ(At(2)->finding, Finding::Answer);
    EXPECT_EQ(At(2)->reply, Hex("02 03 02 00 02 7D 85"));
    EXPECT_EQ(At(2)->answerMs, 10);
}

TEST_F(Scan, StopMidScanEndsAtOnceAndGivesTheLineBack) {
    Answer(3, {{5, Hex("03 03 02 00 03 00 00")}});
    ASSERT_TRUE(Start());
    // Stopped 3 ms into the eleventh window, after station 3 has already been found.
    ManualTime::advance(10 * kWindow9600 + 3);
    const std::size_t sent = line.written.size();
    engine.Stop();
    EXPECT_FALSE(engine.Running());
    EXPECT_EQ(ended, std::vector<ScanEnd>{ScanEnd::Stopped});
    EXPECT_EQ(engine.Tried(), 10);
    EXPECT_EQ(engine.TimeLeftMs(), 0);
    ManualTime::advance(1000);
    EXPECT_EQ(line.written.size(), sent) << "nothing goes out after the stop";
    // A second stop emits no second Ended.
    engine.Stop();
    EXPECT_EQ(ended.size(), 1u);
    ASSERT_TRUE(Start(1, 2)) << "a stopped scan can start again";
    // Starting again clears the station found before the stop.
    EXPECT_TRUE(engine.Stations().empty());
}

TEST_F(Scan, ALostLineEndsTheScan) {
    EXPECT_TRUE(Start(1, 10));
    // Three windows and 2 ms in; the read on the next tick finds the port gone.
    ManualTime::advance(3 * kWindow9600 + 2);
    line.gone.insert(kCom);
    ManualTime::advance(1);
    EXPECT_FALSE(engine.Running());
    EXPECT_EQ(ended, std::vector<ScanEnd>{ScanEnd::LineLost});
    EXPECT_FALSE(Start()) << "a closed line does not start";
}

}  // namespace
