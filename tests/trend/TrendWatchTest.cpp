// A watch under the manual clock against a scripted line: polls at their
// slots, a button between polls, gaps, and the ends of a watch.
#include "FakeSerialLibrary.h"
#include "LineAccess.h"
#include "QtPrinters.h"
#include "console/ReplyDecoder.h"
#include "line/Exchange.h"
#include "line/Lease.h"
#include "line/Line.h"
#include "trend/TrendWatch.h"
#include "platform/ManualTime.h"
#include "platform/Timer.h"
#include "protocol/Module1.h"
#include "serial/cComm.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <deque>

// Printing each entry of a QStringList on its own line lets a failing log comparison show the
// lines as they stand.
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '\n' << l.join('\n').toStdString(); }

namespace {

using line::Outcome;
using platform::ManualTime;
using trend::TrendWatch;

constexpr int kPort = 1;
constexpr platform::Tick kStart = 1000;
// Ten-millisecond steps: each frame is answered at the start of the step after it was written, and
// every event lands on a 10 ms grid.
constexpr int kStepMs = 10;
constexpr std::int64_t kWallStart = 1714543387000;  // 2024-05-01T06:03:07Z
// The UTC offset in seconds is handed to the watch and shown in the log as +08:00.
constexpr int kOffset = 8 * 3600;

// A line library whose device can vanish.
class VanishingLibrary : public FakeSerialLibrary {
public:
    // Once set, every read fails with kErrGone.
    bool gone = false;
    int sio_read(int port, char* buf, int len) override {
        return gone ? serial::SerialLibrary::kErrGone : FakeSerialLibrary::sio_read(port, buf, len);
    }
};

// Appends the CRC to the given body and returns the whole frame.
Bytes Framed(Bytes body) {
    kv27::AppendCRC(body);
    return body;
}

// A reply from station 1 with four channels in tenths, each a big-endian 16-bit value; 250 goes
// out as 0x00, 0xFA.
Bytes Temperatures(std::array<std::int16_t, 4> tenths) {
    Bytes b{0x01, 0x03, 0x08};
    for (std::int16_t t : tenths) {
        b.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(t) >> 8));
        b.push_back(static_cast<std::uint8_t>(t & 0xFF));
    }
    return Framed(b);
}

// Every frame each watch test sends must be this frame, the temperature poll of station 1.
const Bytes kPollFrame = *kv27::BuildRequestFrame(kv27::ReadAllTemperaturesText(1));
// Run tells this ID read apart from polls by comparing whole frames.
const Bytes kIdFrame = *kv27::BuildRequestFrame(kv27::ReadIdText(1));
// Station 1's answer to the ID read is a two-byte register value.
const Bytes kIdReply = Framed({0x01, 0x03, 0x02, 0x12, 0x34});
// This reply is used wherever the script gives none: 25.0, -20.0, 12.3 and 0.0 degrees.
const Bytes kNormal = Temperatures({250, -200, 123, 0});

class Watch : public ::testing::Test {
protected:
    // The clock starts at kStart before the port opens. Every sent request and every Stopped
    // signal is recorded with its tick, so tests can check when polls went out and when and why
    // the watch ended.
    Watch() {
        ManualTime::enable(kStart);
        link.Open(kPort, 9600, 0, 0);
        QObject::connect(&line, &line::Exchange::Sent, [this](const line::Request& r, bool) {
            sent.push_back({platform::GetTickCount(), r.frame, r.origin, r.echo});
        });
        QObject::connect(&watch, &TrendWatch::Stopped, [this](const QString& why) {
            stops.push_back({platform::GetTickCount(), why});
        });
    }
    ~Watch() override { ManualTime::disable(); }

    // Watches station 1 alone with echo off, logging into the temporary directory.
    void Start(int intervalMs = 1000) {
        QString error;
        ASSERT_TRUE(watch.Start({1, intervalMs, dir.path(), false}, error)) << error.toStdString();
    }
    // Moves the clock; the module answers each frame written: polls from the
    // script (empty: a normal answer; nullopt: silence), an ID read with its ID.
    void Run(int ms) {
        // Each step first answers everything written since the last one, then moves the clock 10
        // ms.
        for (int t = 0; t < ms; t += kStepMs) {
            const auto& written = lib.Written(kPort);
            for (; answered < written.size(); ++answered) {
                std::optional<Bytes> reply = kNormal;
                // ID reads take idReply and leave the script alone. Every other frame takes the
                // next script entry, or kNormal once the script is empty.
                if (written[answered] == kIdFrame) {
                    reply = idReply;
                } else if (!script.empty()) {
                    reply = script.front();
                    script.pop_front();
                }
                // A nullopt entry or a reset idReply leaves the frame unanswered until its
                // deadline.
                if (reply) lib.Push(kPort, *reply);
            }
            ManualTime::advance(kStepMs);
        }
    }
    // Watching, with an ID read pressed at 500 that the module leaves
    // unanswered: it holds the line until its deadline.
    void StartWithAButtonNobodyAnswersAt500() {
        // The Start at 1000 polls once. Run(500) brings the clock to 1500, where the unanswered
        // button goes in and holds the line past the 2000 slot.
        idReply.reset();
        Start();
        Run(500);
        line::Request button;
        button.frame = kIdFrame;
        line.Submit(std::move(button));
    }
    // Returns the send ticks of polls only, skipping button requests.
    std::vector<platform::Tick> PollTicks() const {
        std::vector<platform::Tick> ticks;
        for (const auto& s : sent)
            if (s.origin == line::Origin::Poll) ticks.push_back(s.at);
        return ticks;
    }
    // If the log cannot be opened, returns a placeholder line; empty parts are dropped.
    QStringList LogLines() {
        QFile f(watch.LogPath());
        if (!f.open(QIODevice::ReadOnly)) return {"<unreadable>"};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }

    struct Sent {
        platform::Tick at;
        Bytes frame;
        line::Origin origin;
        bool echo;
    };
    struct Stop {
        platform::Tick at;
        QString why;
    };

    VanishingLibrary lib;
    line::Line link{lib};
    // The port inside the link, reached through test access, shows whether a stop closed it.
    serial::cComm& comm = line::TestAccess::Port(link);
    // The link's exchange, where buttons are submitted and the queue is inspected.
    line::Exchange& line = link.Exchange();
    QTemporaryDir dir;
    TrendWatch watch{link, [] { return trend::LocalStamp{kWallStart, kOffset}; }};
    // Holds one entry per non-ID frame, in order: a reply to push, or nullopt for silence.
    std::deque<std::optional<Bytes>> script;
    std::optional<Bytes> idReply = kIdReply;
    // Index of the next written frame to answer; it persists across Run and Start calls.
    std::size_t answered = 0;
    std::vector<Sent> sent;
    std::vector<Stop> stops;
};

TEST_F(Watch, PollsAtTheirSlotsAndLogsEverySampleWithItsGaps) {
    // One slot each: a normal answer, the error mark on channel 3, silence, a
    // Modbus exception, a reply with a wrong CRC, a reply too short, normal.
    script = {Temperatures({251, -199, -2048, 5}),
              std::nullopt,
              Framed({0x01, 0x83, 0x02}),
              Bytes{0x01, 0x03, 0x08, 0, 1, 0, 2, 0, 3, 0, 4, 0xDE, 0xAD},
              Framed({0x01, 0x03, 0x04, 0x00, 0xFA, 0x00, 0x01}),
              kNormal};
    Start();
    // Running to 6500 covers the slots 1000 to 6000; echo is then turned on before the 7000 poll.
    Run(5500);
    watch.SetEcho(true);
    Run(1000);
    EXPECT_EQ(PollTicks(), (std::vector<platform::Tick>{1000, 2000, 3000, 4000, 5000, 6000, 7000}));
    EXPECT_FALSE(sent.front().echo);
    EXPECT_TRUE(sent.back().echo) << "the check box takes effect at the next poll";
    // No button was pressed, so each request is the same poll frame.
    for (const auto& s : sent) EXPECT_EQ(s.frame, kPollFrame);

    // The 1000 slot shows CH3's error mark as an empty cell, and the four slots after it are all
    // empty. The last two, past the script, carry kNormal.
    EXPECT_EQ(LogLines(), (QStringList{
                              "time,CH1_degC,CH2_degC,CH3_degC,CH4_degC",
                              "2024-05-01T14:03:07.000+08:00,25.1,-19.9,,0.5",
                              "2024-05-01T14:03:08.000+08:00,,,,",
                              "2024-05-01T14:03:09.000+08:00,,,,",
                              "2024-05-01T14:03:10.000+08:00,,,,",
                              "2024-05-01T14:03:11.000+08:00,,,,",
                              "2024-05-01T14:03:12.000+08:00,25.0,-20.0,12.3,0.0",
                              "2024-05-01T14:03:13.000+08:00,25.0,-20.0,12.3,0.0",
                          }));
    const trend::SampleStore& s = watch.Samples();
    ASSERT_EQ(s.Size(), 7u);
    EXPECT_EQ(s.Missed(), 4u) << "silence, exception, bad CRC, too short; the error mark is no miss";
    EXPECT_TRUE(std::isnan(s.Values(3)[0]));
    // Sample times count seconds from the start tick, so the 6000 slot is 5.0.
    EXPECT_DOUBLE_EQ(s.Times()[5], 5.0);
    EXPECT_DOUBLE_EQ(*s.Stats(1).last, 25.0);
    EXPECT_DOUBLE_EQ(s.Stats(1).min, 25.0);
    // NaN samples are left out of the statistics: CH1 holds 25.1, 25.0 and 25.0, so the mean is
    // 75.1 / 3.
    EXPECT_NEAR(s.Stats(1).mean, 75.1 / 3, 1e-9);
    // Misses and bad replies do not end a watch: no Stopped signal was sent.
    EXPECT_TRUE(stops.empty());
}

TEST_F(Watch, AButtonPressedWhileWatchingRunsBetweenTwoPolls) {
    Start();
    // The button goes in 10 ms after the first poll.
    Run(10);
    std::optional<Outcome> outcome;
    Bytes reply;
    line::Request button;
    button.kind = console::cmd::kId;
    button.frame = kIdFrame;
    // The callback keeps the button's outcome and reply, to check they are its own.
    button.done = [&](const line::Result& r) { outcome = r.outcome, reply = r.reply; };
    EXPECT_EQ(line.Submit(std::move(button)), line::Exchange::Submitted::Queued);
    Run(2500);

    // Three polls at 1000, 2000 and 3000, plus the button between the first two.
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[1].origin, line::Origin::Button);
    EXPECT_GT(sent[1].at, 1000u);
    EXPECT_LT(sent[1].at, 2000u);
    EXPECT_EQ(PollTicks(), (std::vector<platform::Tick>{1000, 2000, 3000}));
    EXPECT_EQ(outcome, Outcome::Answered);
    EXPECT_EQ(reply, kIdReply) << "the button's reply is its own, not a poll's";
    // The button's answer became no sample: three polls give three samples.
    EXPECT_EQ(watch.Samples().Size(), 3u);
    EXPECT_EQ(watch.Samples().Missed(), 0u);
}

TEST_F(Watch, APollHeldUpByAButtonIsStampedWhenItWentOut) {
    // A button nobody answers holds the line past the poll's slot at 2000.
    StartWithAButtonNobodyAnswersAt500();
    // Running to 3500 lets the 2000 and 3000 slots pass.
    Run(2000);
    // The poll of slot 1 waited for the button and was sent late; slot 2's
    // poll went out at its time.
    const auto ticks = PollTicks();
    ASSERT_EQ(ticks.size(), 3u);
    EXPECT_GT(ticks[1], 2000u);
    EXPECT_EQ(ticks[2], 3000u);
    ASSERT_EQ(watch.Samples().Size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(watch.Samples().Times()[i], (ticks[i] - kStart) / 1000.0) << "the moment it went out";
    const QStringList lines = LogLines();
    ASSERT_EQ(lines.size(), 4);
    // The late poll's milliseconds past 2000, zero-padded to three digits, follow the 08 seconds
    // of its stamp; a send at 2123 would read 08.123.
    const auto late = QStringLiteral("2024-05-01T14:03:08.%1+08:00").arg(ticks[1] - 2000, 3, 10, QLatin1Char('0'));
    EXPECT_TRUE(lines[2].startsWith(late)) << lines[2].toStdString();
}

TEST_F(Watch, SlotsThatPassWhileAPollWaitsAreNeitherLoggedNorCountedAsMissed) {
    // A button nobody answers, then the poll behind it: one slot passes.
    idReply.reset();
    Start();
    Run(900);
    // Three unanswered buttons at 1900 hold the line for three deadlines, over the slots that
    // follow.
    for (int i = 0; i < 3; ++i) {
        line::Request button;
        button.frame = kIdFrame;
        line.Submit(std::move(button));
    }
    Run(3500);
    // A poll still in flight at the end has no sample or log line yet, so it is left out.
    const std::size_t ended = PollTicks().size() - (line.InFlight() ? 1 : 0);
    EXPECT_LT(PollTicks().size(), 5u) << "five slots came; one passed while the buttons held the line";
    // Slots that passed while the poll waited are not missed polls.
    EXPECT_EQ(watch.Samples().Missed(), 0u);
    EXPECT_EQ(watch.Samples().Size(), ended);
    EXPECT_EQ(static_cast<std::size_t>(LogLines().size() - 1), ended) << "a line per poll made";
}

TEST_F(Watch, PollsWhileAnotherUserHoldsTheLineAreCountedAsHeldAndNeverLogged) {
    Start();
    Run(1500);  // polls at 1000 and 2000
    // The lease takes the line from the watch until it is reset.
    std::unique_ptr<line::Lease> lease = link.Borrow();
    ASSERT_NE(lease, nullptr);
    Run(3000);  // slots at 3000, 4000, 5000 come while a scan would hold it
    lease.reset();
    Run(1000);  // 6000: the line is free again
    EXPECT_EQ(PollTicks(), (std::vector<platform::Tick>{1000, 2000, 6000}));
    EXPECT_EQ(watch.Samples().Missed(), 0u) << "the module did not drop out";
    // The three slots that came under the lease are counted as held, apart from missed.
    EXPECT_EQ(watch.Samples().Held(), 3u);
    EXPECT_EQ(LogLines().size(), 4) << "the header and the three polls made";
    EXPECT_TRUE(stops.empty());
}

TEST_F(Watch, StopsWhenThePortIsClosedAndStartsAgainOnceItIsOpen) {
    struct Case {
        const char* when;
        // Milliseconds from Start to closing the port, and ticks from Start to the Stopped signal.
        int closeAfterMs;
        platform::Tick stoppedAfter;
    } cases[] = {
        {"while a poll waits for its answer", 10, 11},
        {"between two polls", 700, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        // The clock and the records carry over between cases, so the records are cleared and t0 is
        // taken afresh.
        sent.clear();
        stops.clear();
        // The previous case left the port closed.
        if (!comm.PortOpen()) link.Open(kPort, 9600, 0, 0);
        const platform::Tick t0 = platform::GetTickCount();
        Start();
        Run(c.closeAfterMs);
        link.Close();
        Run(3000);
        ASSERT_EQ(stops.size(), 1u);
        EXPECT_EQ(stops[0].at - t0, c.stoppedAfter);
        EXPECT_EQ(stops[0].why, TrendWatch::PortClosed());
        EXPECT_FALSE(watch.Watching());
        // In either case only the poll at the start went out.
        EXPECT_EQ(PollTicks().size(), 1u);
    }
    link.Open(kPort, 9600, 0, 0);
    Start();
    EXPECT_TRUE(watch.Watching());
    Run(1500);
    // The new run's samples start from nothing: the polls at its start and 1000 ms later.
    EXPECT_EQ(watch.Samples().Size(), 2u) << "a new run";
}

TEST_F(Watch, StopsWhenThePortIsLostAndSaysSo) {
    Start();
    Run(10);
    // From here on, after the first poll, every read fails.
    lib.gone = true;
    Run(3000);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].why, TrendWatch::PortLost());
    EXPECT_EQ(stops[0].at, 1050u) << "on the line's next poll";
    // Losing the device leaves the port closed.
    EXPECT_FALSE(comm.PortOpen());
    QString error;
    // A new Start is therefore refused until the port is opened again.
    EXPECT_FALSE(watch.Start({1, 1000, dir.path(), false}, error));
    EXPECT_EQ(error, "串口未打开!");
}

TEST_F(Watch, StoppingDropsAPollStillWaitingForTheLine) {
    StartWithAButtonNobodyAnswersAt500();
    Run(510);  // 2010: the poll of slot 1 waits behind the button
    // Exactly one poll is queued, the 2000 slot's, behind the button.
    ASSERT_EQ(line.Waiting(), 1u);
    watch.Stop();
    // Stop takes the queued poll out of the exchange itself, not only out of the watch.
    EXPECT_EQ(line.Waiting(), 0u);
    Run(3000);
    // Only the first poll, at 1000, was ever sent.
    EXPECT_EQ(PollTicks().size(), 1u);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].why, TrendWatch::StoppedByUser());
    EXPECT_EQ(LogLines().size(), 2) << "header and the one sample; the log is closed";
}

TEST_F(Watch, AnIntervalShorterThanOneExchangeRunsAtTheShortestTheLineAllows) {
    Start(100);
    EXPECT_EQ(watch.CycleMs(), 522) << "9600 8N1: 21 bytes of 10 bits on the wire, the burst end and the settle time";
    // The 522 ms of one exchange is rounded up to the next 100 ms.
    EXPECT_EQ(watch.IntervalMs(), 600);
    Run(1250);
    // Polls then go out every 600 ms from the start tick; running to 2250 covers three.
    EXPECT_EQ(PollTicks(), (std::vector<platform::Tick>{1000, 1600, 2200}));
}

}  // namespace
