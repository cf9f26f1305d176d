// The detection engine on the scripted line library under manual time: which
// tries it makes, how long each waits, and which try an answer belongs to.
#include "ModuleLibrary.h"
#include "detect/cAutoComm.h"
#include "platform/ManualTime.h"
#include "platform/Timer.h"
#include "serial/cComm.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

using platform::ManualTime;

namespace {

// The frame handed to InitComm: every try writes exactly these bytes, and IsAnswer is given it so
// that an adapter's echo of it can be told apart from a module's reply.
const Bytes kProbe = Hex("00 03 00 00 00 05 84 18");
// The order in which the engine tries rates on each port; BaudList must equal it, and SilentRun
// walks it in the same order to predict the events.
const std::vector<int> kRates = {300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 56000, 57600, 115200};
// Sixteen ports of eleven tries never take a minute of line time.
constexpr std::uint32_t kWholeRunMs = 60000;

// Events are kept as short strings so that a whole run compares with one EXPECT_EQ; for example,
// Start(3, 19200) gives "S 3 19200".
std::string Start(int port, int baud) { return "S " + std::to_string(port) + " " + std::to_string(baud); }
std::string End(int port, int baud, bool ok) {
    // Reuses Start and swaps the leading letter, so End(3, 19200, true) gives "E 3 19200 ok" and a
    // failed try gives "E 3 19200 timeout".
    return Start(port, baud).replace(0, 1, "E") + (ok ? " ok" : " timeout");
}

// The events of a run with no module: every rate on every port that opens,
// one pair on every port that does not.
std::vector<std::string> SilentRun(const std::set<int>& closedPorts) {
    std::vector<std::string> events;
    for (int port = 1; port <= 16; ++port) {
        for (int rate : kRates) {
            events.push_back(Start(port, rate));
            events.push_back(End(port, rate, false));
            // A port that cannot be opened gets its single pair at 300 only, and the loop goes on
            // to the next port.
            if (closedPorts.count(port)) break;
        }
    }
    // Every finished run ends with exactly one AllOK, whether or not a module answered.
    events.push_back("AllOK");
    return events;
}

class Engine : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock starts at zero and timers fire only inside ManualTime::advance, so one advance
        // in Run drives a whole detection in a fixed order.
        ManualTime::enable(0);
        comm.InitObject(&pollTimer);
        QObject::connect(&ac, &detect::cAutoComm::StartDetect, [this](int p, int b) { events.push_back(Start(p, b)); });
        QObject::connect(&ac, &detect::cAutoComm::EndDetect, [this](int p, int b, bool ok) {
            events.push_back(End(p, b, ok));
            // Only failed tries are measured: lastSend is reset by each probe, so the difference
            // is the time the engine waited after its probe, for example 1200 at 300 bit/s.
            if (!ok) windows[{p, b}] = ManualTime::now() - lastSend;
        });
        QObject::connect(&ac, &detect::cAutoComm::RecvData, [this](Bytes& data, bool& isContinue) {
            events.push_back("R " + HexOf(data));
            // The engine reads this out-parameter after reporting the data; with false it stops at
            // the first answer, and with true it goes on with the next try.
            isContinue = continueAfterAnswer;
        });
        QObject::connect(&ac, &detect::cAutoComm::AllOK, [this] { events.push_back("AllOK"); });
        QObject::connect(&comm, &serial::cComm::OnSend, [this](const Bytes&) { lastSend = ManualTime::now(); });
    }
    void TearDown() override { ManualTime::disable(); }

    void Run() {
        // InitComm is called again on every run, so a test can run twice on the same engine, as
        // the SetPorts test does.
        ac.InitComm(&comm, &replyTimer, kProbe);
        ac.StartAutoDetect();
        // Sixty seconds is past the whole run (see kWholeRunMs), so each event is in place when
        // Run returns.
        ManualTime::advance(kWholeRunMs);
    }

    ModuleLibrary lib;
    platform::Timer pollTimer;
    platform::Timer replyTimer;
    // lib is declared before comm, so it is already built when comm takes it here; members are
    // built in declaration order and destroyed in reverse.
    serial::cComm comm{lib};
    detect::cAutoComm ac;
    std::vector<std::string> events;
    std::map<std::pair<int, int>, platform::Tick> windows;
    platform::Tick lastSend = 0;
    bool continueAfterAnswer = false;
};

TEST_F(Engine, BaudListHasElevenRatesInOrder) {
    EXPECT_EQ(ac.BaudList(), std::vector<std::int32_t>(kRates.begin(), kRates.end()));
    EXPECT_EQ(ac.ComPort(), 0);
    // ComPort and Baudrate both stay zero until a try has been made.
    EXPECT_EQ(ac.Baudrate(), 0) << "no rate before the first try";
}

TEST(EngineAnswer, OnlyAModbusFrameThatIsNotTheProbeAnswersIt) {
    const std::pair<const char*, bool> cases[] = {
        {"00 83 02 91 31", true},                                      // an exception: a module is there
        {"01 03 0A 00 01 00 00 00 05 00 00 00 00 00 00 CB 4A", true},  // registers 0 to 4
        {"00 03 00 00 00 05 84 18 00 83 02 91 31", true},              // an echoing adapter, then the module
        {"00 03 00 00 00 05 84 18", false},                            // the echo alone
        {"55", false},                                                 // noise
        {"55 55 55 55 55 55 55 55 55 55", false},                      // a talker that never stops
        {"00 83 02 91 32", false},                                     // a bad CRC
        {"00 03 00 00 00 05 84 18 55 55", false},                      // echo, then noise
    };
    // Each burst is checked against the same probe: the echo alone, or the echo followed by noise,
    // is rejected, but the echo followed by a valid frame is accepted.
    for (auto [burst, answers] : cases) EXPECT_EQ(detect::cAutoComm::IsAnswer(kProbe, Hex(burst)), answers) << burst;
}

TEST_F(Engine, InitCommClosesThePortAndLeavesTheTimerStoppedAtThreeHundred) {
    // The port is opened and the timer is started at 10 ms first, so that InitComm visibly closes
    // the port and resets the interval to 300.
    ASSERT_EQ(comm.OpenComm(5, 9600, 0, 0), 0);
    replyTimer.restart(10);
    ac.InitComm(&comm, &replyTimer, kProbe);
    EXPECT_FALSE(comm.PortOpen());
    EXPECT_FALSE(replyTimer.enabled());
    EXPECT_EQ(replyTimer.interval(), 300);
    EXPECT_EQ(ac.DetectState(), detect::cAutoComm::Idle);
    // A full second with no events shows that InitComm arms nothing by itself.
    ManualTime::advance(1000);
    EXPECT_TRUE(events.empty()) << "nothing happens before StartAutoDetect";
}

TEST_F(Engine, WithoutAModuleEveryRateOfEveryPortIsTriedThenAllOK) {
    Run();
    EXPECT_EQ(events, SilentRun({}));
    for (int port = 1; port <= 16; ++port) {
        // Exactly one probe per rate on each of the sixteen ports, eleven frames each.
        ASSERT_EQ(lib.Written(port).size(), kRates.size()) << "COM" << port;
        for (const Bytes& frame : lib.Written(port)) EXPECT_EQ(HexOf(frame), HexOf(kProbe));
    }
    // COM17 is never touched, so the search covers COM1 to COM16 only.
    EXPECT_TRUE(lib.Written(17).empty());
    EXPECT_FALSE(comm.PortOpen());
    EXPECT_FALSE(replyTimer.enabled()) << "the timer stays stopped after AllOK";
    EXPECT_EQ(ac.DetectState(), detect::cAutoComm::Idle);
}

TEST_F(Engine, APortThatWillNotOpenCostsOnePairAndIsSkipped) {
    lib.refuseOpen = {2};                                                // held by another program
    lib.refuseIoctl = {5};                                               // opens but refuses the line settings
    lib.present = {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16};  // no COM7
    Run();
    // A refused open, a refused line setting and an absent port all cost the same single pair.
    EXPECT_EQ(events, SilentRun({2, 5, 7}));
    EXPECT_TRUE(lib.Written(2).empty());
    EXPECT_TRUE(lib.Written(5).empty());
}

TEST_F(Engine, EachRateWaitsItsAnswerWindow) {
    // Only COM1 is present, so every other port fails at once, and each measured window belongs to
    // a COM1 try.
    lib.present = {1};
    Run();
    const std::map<int, platform::Tick> expected = {
        {300, 1200}, {600, 600},   {1200, 300},  {2400, 150},  {4800, 100},
        {9600, 100}, {19200, 100}, {38400, 100}, {57600, 100}, {115200, 100},
    };
    for (const auto& [rate, ms] : expected) {
        ASSERT_TRUE(windows.count(std::pair(1, rate))) << rate;
        EXPECT_EQ(windows[std::pair(1, rate)], ms) << rate;
    }
}

struct WindowCase {
    std::size_t count;
    int baud;
    int ms;
};

TEST(AnswerWindow, RoundsTiesToEvenAndNeverGoesBelowOneHundred) {
    // Every case fits count × 45000 / baud ms, rounded half to even, with a floor of 100. For
    // example, 7 bytes at 2000 gives 157.5, which becomes 158; 8 bytes at 4800 gives 75, which
    // becomes 100; zero bytes or a zero or negative rate also give 100.
    const WindowCase cases[] = {
        {8, 300, 1200},  {8, 600, 600},    {8, 1200, 300}, {8, 2400, 150},  {8, 4800, 100},
        {8, 56000, 100}, {8, 115200, 100}, {8, 0, 100},    {8, -9600, 100}, {7, 2000, 158},  // 157.5
        {9, 2000, 202},                                                                      // 202.5
        {8, 1100, 327},                                                                      // 327.27
        {8, 1000, 360},  {0, 300, 100},
    };
    for (const WindowCase& c : cases)
        EXPECT_EQ(detect::cAutoComm::AnswerWindowMs(c.count, c.baud), c.ms) << c.count << " bytes at " << c.baud;
}

// An answer is there within every window, but at 4800 bit/s and above its
// burst is reported only after the window: it still belongs to its own try.
// An owner that knows the port looks only for the rate: the other ports are
// never opened, and a silent port ends the run after its rates.
TEST_F(Engine, PortsSetByTheOwnerAreTheOnlyOnesTried) {
    lib.modulePort = 3;
    lib.moduleBaud = 19200;
    // SetPorts(3, 3) limits the search to COM3 alone, so the first try is COM3 at the lowest rate.
    ac.SetPorts(3, 3);
    Run();
    EXPECT_EQ(events.front(), Start(3, 300));
    EXPECT_EQ(events.back(), "AllOK");
    // The answer at 19200 is kept as the detected rate.
    EXPECT_EQ(ac.Baudrate(), 19200);
    for (int port = 1; port <= 16; ++port) {
        if (port != 3) {
            EXPECT_TRUE(lib.Written(port).empty()) << "COM" << port;
        }
    }

    events.clear();
    // On the second run, COM4 has no module, so all eleven of its rates fail before AllOK.
    ac.SetPorts(4, 4);
    Run();
    std::vector<std::string> silent = SilentRun({});
    // Drops the 66 events that SilentRun gives COM1 to COM3 (three ports × two events × eleven
    // rates).
    silent.erase(silent.begin(), silent.begin() + 3 * 2 * static_cast<long>(kRates.size()));
    // Keeps COM4's 22 events and removes everything after them except the final AllOK.
    silent.erase(silent.begin() + 2 * static_cast<long>(kRates.size()), silent.end() - 1);
    EXPECT_EQ(events, silent) << "every rate of COM4, then AllOK";
}

class AnswerAt : public Engine, public ::testing::WithParamInterface<int> {};

TEST_P(AnswerAt, TheFirstAnswerEndsDetectionWithItsOwnPortAndRate) {
    const int rate = GetParam();
    // COM5 to COM16 are absent, so each of them would fail at once if the engine went past COM3.
    lib.present = {1, 2, 3, 4};
    lib.modulePort = 3;
    lib.moduleBaud = rate;
    Run();
    ASSERT_GE(events.size(), 4u);
    const std::vector<std::string> tail(events.end() - 4, events.end());
    // The answer is reported between its own Start and End, and AllOK follows directly.
    EXPECT_EQ(tail, (std::vector<std::string>{Start(3, rate), "R 00 83 02 91 31", End(3, rate, true), "AllOK"}));
    EXPECT_EQ(std::count(events.begin(), events.end(), "AllOK"), 1);
    EXPECT_EQ(ac.ComPort(), 3);
    EXPECT_EQ(ac.Baudrate(), rate);
    // COM4 comes after COM3, so an empty write log there shows that the answer ended the search.
    EXPECT_TRUE(lib.Written(4).empty()) << "no try after the answer";
    EXPECT_FALSE(comm.PortOpen());
    EXPECT_FALSE(replyTimer.enabled());
}

INSTANTIATE_TEST_SUITE_P(Rates, AnswerAt, ::testing::Values(300, 2400, 4800, 38400, 57600, 115200),
                         [](const auto& info) { return "b" + std::to_string(info.param); });

TEST_F(Engine, AnAnswerReportedAfterItsWindowIsWaitedFor) {
    lib.present = {3, 4};
    lib.modulePort = 3;
    lib.moduleBaud = 115200;
    platform::Tick reported = 0;
    QObject::connect(&comm, &serial::cComm::OnComm, [&] { reported = ManualTime::now(); });
    Run();
    // At 115200 the window is 100 ms, yet the burst is reported later; the try must still wait for
    // it.
    EXPECT_GT(reported - lastSend, 100u) << "the burst ended after the 100 ms window";
    // The late burst is still reported inside COM3's 115200 try, not as the start of another try.
    EXPECT_EQ(events.end()[-3], "R 00 83 02 91 31");
    EXPECT_EQ(events.end()[-2], End(3, 115200, true));
}

TEST_F(Engine, StaleBytesAreTakenOutBeforeTheProbe) {
    lib.present = {1};
    lib.modulePort = 1;
    lib.moduleBaud = 300;
    ASSERT_EQ(comm.OpenComm(1, 9600, 0, 0), 0);
    // Three stray bytes arrive on the open port before detection starts.
    lib.Push(1, Hex("FF FE 00"));
    ManualTime::advance(300);  // the burst ends with nobody taking it
    // The bytes still sit unread in comm, where the engine's first try would meet them.
    ASSERT_EQ(comm.DataLen(), 3);
    Run();
    // The stray bytes never show up as R: only the module's answer is reported, on the very first
    // try.
    EXPECT_EQ(events, (std::vector<std::string>{Start(1, 300), "R 00 83 02 91 31", End(1, 300, true), "AllOK"}));
}

TEST_F(Engine, ABurstEndingBeforeTheFirstProbeIsNoAnswer) {
    lib.present = {1};
    ASSERT_EQ(comm.OpenComm(1, 9600, 0, 0), 0);
    // A valid frame is pushed on purpose, so that only its timing can make it fail as an answer.
    lib.Push(1, Hex("01 03 02 00 FA 38 07"));
    ManualTime::advance(50);  // read; the burst ends 150 ms later, after detection started
    Run();
    std::set<int> absent;
    for (int port = 2; port <= 16; ++port) absent.insert(port);
    // Even though that burst ends while the first try is waiting, every COM1 rate times out.
    EXPECT_EQ(events, SilentRun(absent));
}

TEST_F(Engine, WithIsContinueDetectionGoesOnAfterAnAnswer) {
    lib.present = {1};
    lib.modulePort = 1;
    lib.moduleBaud = 2400;
    continueAfterAnswer = true;
    Run();
    std::vector<std::string> expected;
    for (int rate : kRates) {
        expected.push_back(Start(1, rate));
        // The answer is reported only in the 2400 try, and that try alone ends ok.
        if (rate == 2400) expected.push_back("R 00 83 02 91 31");
        expected.push_back(End(1, rate, rate == 2400));
    }
    // lib.present holds only COM1, so ports 2 to 16 each cost a single failed pair after COM1 is
    // done.
    for (int port = 2; port <= 16; ++port) {
        expected.push_back(Start(port, 300));
        expected.push_back(End(port, 300, false));
    }
    expected.push_back("AllOK");
    EXPECT_EQ(events, expected);
}

TEST_F(Engine, ALineThatNeverFallsQuietEndsItsTryAfterALimitedWait) {
    lib.present = {1};
    lib.flooding = {1};
    Run();
    std::set<int> absent;
    for (int port = 2; port <= 16; ++port) absent.insert(port);
    EXPECT_EQ(events, SilentRun(absent)) << "noise that never ends a burst is no answer";
    // The 300 try waits its 1200 ms window plus the late-answer limit for the burst to end, then
    // gives up, so a flood cannot hold a try forever.
    EXPECT_EQ(windows[std::pair(1, 300)], 1200u + detect::cAutoComm::kLateAnswerLimitMs);
}

TEST_F(Engine, ReleasingThePortObjectStopsTheEngine) {
    // The engine is given a port object the test owns, so the test can destroy it while a run is
    // in progress.
    auto owned = std::make_unique<serial::cComm>(lib);
    platform::Timer poll;
    owned->InitObject(&poll);
    ac.InitComm(owned.get(), &replyTimer, kProbe);
    ac.StartAutoDetect();
    ManualTime::advance(2000);
    ASSERT_FALSE(events.empty());
    const std::size_t seen = events.size();
    // The port object is destroyed partway through the run; no further events may follow, and the
    // engine must fall back to Idle.
    owned.reset();
    ManualTime::advance(5000);
    EXPECT_EQ(events.size(), seen);
    EXPECT_EQ(ac.DetectState(), detect::cAutoComm::Idle);
}

}  // namespace
