// A watch of several stations under the manual clock against a scripted
// line: each station answers with its own temperatures (or not at all), and
// each curve, legend entry and log line must hold its own station's values.
#include "FakeSerialLibrary.h"
#include "QtPrinters.h"
#include "line/Exchange.h"
#include "line/Line.h"
#include "platform/ManualTime.h"
#include "protocol/Module1.h"
#include "serial/cComm.h"
#include "trend/LogReader.h"
#include "trend/TrendWatch.h"
#include "trend/view/TrendChart.h"

#include <qcustomplot.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

// Printing each entry on a line of its own lets a failing comparison of log lines show them as
// they stand.
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '\n' << l.join('\n').toStdString(); }

namespace {

using platform::ManualTime;
using trend::TrendWatch;

// Every frame goes to and from this one port of the fake library.
constexpr int kPort = 1;
constexpr platform::Tick kStart = 1000;
// One-millisecond steps let the gaps between sends be checked to the millisecond, as the
// answer-window bound below needs.
constexpr int kStepMs = 1;
constexpr std::int64_t kWallStart = 1714543387000;  // 2024-05-01T06:03:07Z
// The UTC offset in seconds (28800) is handed to the watch with the wall stamp, and the log's
// times carry it as +08:00.
constexpr int kOffset = 8 * 3600;

using Tenths = std::array<std::int16_t, 4>;

// Builds a station's reply to a temperature read. It holds the address, the function byte, a byte
// count of 8, then each channel's tenths as a big-endian 16-bit value, then the CRC. For -200 the
// cast to uint16 gives 0xFF38, so 0xFF and 0x38 go out.
Bytes Temperatures(std::uint8_t station, Tenths tenths) {
    Bytes b{station, 0x03, 0x08};
    for (std::int16_t t : tenths) {
        b.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(t) >> 8));
        b.push_back(static_cast<std::uint8_t>(t & 0xFF));
    }
    kv27::AppendCRC(b);
    return b;
}

// Three stations with temperatures of their own; station 7 answers the
// highest station's values if a watch ever mixed them up.
const std::map<std::uint8_t, Tenths> kModules = {
    {1, {250, -200, 123, 0}},
    {7, {300, 310, 320, 330}},
    {42, {-50, -60, -70, -80}},
};

// Each test gets a fresh fixture: the manual clock, a fake line opened at 9600 baud, a temporary
// log directory and a watch stamped with a fixed wall time.
class Stations : public ::testing::Test {
protected:
    // The clock is enabled before the port opens, so every tick the line and the watch see counts
    // from kStart. Each request leaving the exchange is recorded with its tick and its first frame
    // byte, which is the station it is addressed to.
    Stations() {
        ManualTime::enable(kStart);
        link.Open(kPort, 9600, 0, 0);
        QObject::connect(&link.Exchange(), &line::Exchange::Sent, [this](const line::Request& r, bool) {
            sent.push_back({platform::GetTickCount(), r.frame.front()});
        });
    }
    ~Stations() override { ManualTime::disable(); }

    // Polls the given stations in the order given. The first also fills the settings'
    // single-station field, so the list must not be empty. The ASSERT only leaves this helper on
    // refusal, not the calling test.
    void Start(std::vector<std::uint8_t> stations, int intervalMs) {
        QString error;
        TrendWatch::Settings s{stations.front(), intervalMs, dir.path(), false, stations};
        ASSERT_TRUE(watch.Start(s, error)) << error.toStdString();
    }
    // Moves the clock; each module on the line answers the frames sent to it
    // at once, the others stay silent.
    void Run(int ms) {
        // Answers are pushed before the clock moves, so a frame written during one step is
        // answered at the start of the next.
        for (int t = 0; t < ms; t += kStepMs) {
            const auto& written = lib.Written(kPort);
            // answered keeps its place across calls, so each written frame is answered once,
            // however a test splits its Run calls.
            for (; answered < written.size(); ++answered) {
                // A frame's first byte is its station. Frames to station 9, to any other station
                // outside kModules, or to one in silent get no reply.
                const auto module = kModules.find(written[answered].front());
                if (module != kModules.end() && !silent.count(module->first))
                    lib.Push(kPort, Temperatures(module->first, module->second));
            }
            ManualTime::advance(kStepMs);
        }
    }
    // An unreadable log yields one placeholder line, so the size checks fail instead of passing on
    // nothing. Empty parts are dropped, including the one after the final newline.
    QStringList LogLines() {
        QFile f(watch.LogPath());
        if (!f.open(QIODevice::ReadOnly)) return {"<unreadable>"};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    // Returns the send ticks of one station's requests, in the order they went out.
    std::vector<platform::Tick> SentTo(std::uint8_t station) const {
        std::vector<platform::Tick> ticks;
        for (const auto& s : sent)
            if (s.station == station) ticks.push_back(s.at);
        return ticks;
    }

    struct Sent {
        platform::Tick at;
        std::uint8_t station;
    };
    // Declared in this order because link refers to lib and watch to link; members are built top
    // to bottom and destroyed in reverse, so each outlives its user.
    FakeSerialLibrary lib;
    line::Line link{lib};
    QTemporaryDir dir;
    // A fixed wall stamp makes the log's time column fixed too: the first sample carries the
    // stamp, and later ones add their tick's distance from the start.
    TrendWatch watch{link, [] { return trend::LocalStamp{kWallStart, kOffset}; }};
    // Stations listed here are never answered, even though kModules holds their values.
    std::set<std::uint8_t> silent;
    // This is the index into the port's written frames of the next one to answer. It is never
    // reset, so a later Start in the same test goes on from there.
    std::size_t answered = 0;
    std::vector<Sent> sent;
};

// Every value a station's curves hold is that station's own.
void ExpectOwnValues(const trend::SampleStore& s, const Tenths& own, const char* where) {
    // This also asserts there are no gaps, since a NaN never equals the expected value. Values are
    // tenths over ten, so -200 must read -20.0.
    for (int ch = 1; ch <= 4; ++ch)
        for (double v : s.Values(ch))
            EXPECT_DOUBLE_EQ(v, own[static_cast<std::size_t>(ch - 1)] / 10.0) << where << " CH" << ch;
}

TEST_F(Stations, EachCurveAndEachLogLineHoldsItsOwnStationsValues) {
    // Each round polls 1, 7 and 42 in turn, each after the one before has ended.
    Start({1, 7, 42}, 2000);
    // The 700 ms past the last slot let stations 7 and 42 of that round be answered before Stop.
    Run(5700);  // rounds at 1000, 3000 and 5000
    watch.Stop();

    const trend::RunSamples& run = watch.Stations();
    // Addresses come back in the order the watch was given them.
    ASSERT_EQ(run.Addresses(), (std::vector<std::uint8_t>{1, 7, 42}));
    for (std::size_t i = 0; i < run.Count(); ++i) {
        const trend::StationSamples& st = run.At(i);
        SCOPED_TRACE(static_cast<int>(st.address));
        ASSERT_EQ(st.samples.Size(), 3u);
        EXPECT_EQ(st.samples.Missed(), 0u);
        ExpectOwnValues(st.samples, kModules.at(st.address), "store");
        // Constant input makes each channel's mean its one value, 25.0 for station 1's CH1.
        EXPECT_DOUBLE_EQ(st.samples.Stats(1).mean, kModules.at(st.address)[0] / 10.0);
    }
    // The chart draws each station's store into that station's curves.
    trend::TrendChart chart;
    // Update draws the whole run; each station gets four curves of its own, looked up by address
    // and channel.
    chart.Update(run);
    for (const auto& [address, own] : kModules) {
        SCOPED_TRACE(static_cast<int>(address));
        for (int ch = 1; ch <= 4; ++ch) {
            QCPGraph* curve = chart.Curve(address, ch);
            ASSERT_NE(curve, nullptr);
            // One point per round gives three.
            ASSERT_EQ(curve->data()->size(), 3);
            for (auto it = curve->data()->constBegin(); it != curve->data()->constEnd(); ++it)
                EXPECT_DOUBLE_EQ(it->value, own[static_cast<std::size_t>(ch - 1)] / 10.0) << "chart CH" << ch;
        }
    }
    // Station 7's CH2 is 310 tenths in each of its three samples, so every figure in its legend
    // text reads 31.0.
    EXPECT_EQ(chart.CurveText(7, 2), "CH2  当前 31.0  最小 31.0  最大 31.0  平均 31.0");
    // A station with no missed polls shows its label alone; compare station 7's text in the
    // silent-station test, where a count follows.
    EXPECT_EQ(chart.StationText(42), "站 42");

    // Each poll went out once the one before it had ended, not at a slot of its own.
    const std::vector<platform::Tick> one = SentTo(1), seven = SentTo(7), last = SentTo(42);
    // Station 1 opens each round exactly at its slot, 2000 ms apart from the start tick.
    ASSERT_EQ(one, (std::vector<platform::Tick>{1000, 3000, 5000}));
    ASSERT_EQ(seven.size(), 3u);
    ASSERT_EQ(last.size(), 3u);
    for (std::size_t k = 0; k < 3; ++k) {
        // Station 7 follows within one exchange's time of station 1, and 42 within one of 7.
        EXPECT_GT(seven[k], one[k]);
        EXPECT_LE(seven[k] - one[k], static_cast<platform::Tick>(watch.CycleMs())) << "round " << k;
        EXPECT_LE(last[k] - seven[k], static_cast<platform::Tick>(watch.CycleMs())) << "round " << k;
    }
    const QStringList lines = LogLines();
    // The header plus three rounds of three stations makes ten lines.
    ASSERT_EQ(lines.size(), 10);
    // With several stations the log has a station column after the time.
    EXPECT_EQ(lines[0], "time,station,CH1_degC,CH2_degC,CH3_degC,CH4_degC");
    // The first line carries the fixed wall stamp in the +08:00 offset, with .000 since the first
    // poll went out at the start tick.
    EXPECT_EQ(lines[1], "2024-05-01T14:03:07.000+08:00,1,25.0,-20.0,12.3,0.0");
    for (int round = 0; round < 3; ++round) {
        // Within a round the lines follow the poll order 1, 7, 42, so round r's lines are 1 + 3r
        // to 3 + 3r.
        EXPECT_TRUE(lines[1 + round * 3].endsWith(",1,25.0,-20.0,12.3,0.0")) << lines[1 + round * 3].toStdString();
        EXPECT_TRUE(lines[2 + round * 3].endsWith(",7,30.0,31.0,32.0,33.0")) << lines[2 + round * 3].toStdString();
        EXPECT_TRUE(lines[3 + round * 3].endsWith(",42,-5.0,-6.0,-7.0,-8.0")) << lines[3 + round * 3].toStdString();
    }
}

TEST_F(Stations, ASilentStationLeavesGapsInItsOwnCurvesOnlyAndDelaysTheNextByItsAnswerWindowAlone) {
    // Station 7 is polled but never answered.
    silent = {7};
    Start({1, 7, 42}, 3000);
    // The watch is not stopped; the two rounds are checked while it still runs.
    Run(5500);  // rounds at 1000 and 4000
    const trend::RunSamples& run = watch.Stations();
    const trend::SampleStore& quiet = *run.Find(7);
    ASSERT_EQ(quiet.Size(), 2u);
    // An unanswered poll still adds a sample, with NaN in each channel, and counts as missed, so
    // Size and Missed are both 2.
    EXPECT_EQ(quiet.Missed(), 2u);
    for (int ch = 1; ch <= 4; ++ch)
        for (double v : quiet.Values(ch)) EXPECT_TRUE(std::isnan(v)) << "CH" << ch;
    for (std::uint8_t other : {1, 42}) {
        SCOPED_TRACE(static_cast<int>(other));
        EXPECT_EQ(run.Find(other)->Size(), 2u);
        EXPECT_EQ(run.Find(other)->Missed(), 0u);
        ExpectOwnValues(*run.Find(other), kModules.at(other), "store");
    }
    // The run's missed count is the sum over its stations: 0 + 2 + 0.
    EXPECT_EQ(run.Missed(), 2u);

    // Station 42 waited for station 7's answer window, no longer.
    const int window = line::Exchange::AnswerDeadlineMs(TrendWatch::kRequestBytes, link.Port().Format());
    const auto seven = SentTo(7), last = SentTo(42);
    ASSERT_EQ(last.size(), 2u);
    for (std::size_t k = 0; k < 2; ++k) {
        EXPECT_GE(last[k] - seven[k], static_cast<platform::Tick>(window));
        // The upper bound leaves two clock steps and one millisecond of slack above the window.
        EXPECT_LE(last[k] - seven[k], static_cast<platform::Tick>(window + 2 * kStepMs + 1));
    }

    trend::TrendChart chart;
    chart.Update(run);
    // The silent station's label is followed by its missed count, 2.
    EXPECT_EQ(chart.StationText(7), "站 7   无应答 2");
    EXPECT_EQ(chart.StationText(1), "站 1");
    // With no answer at all, a curve's text shows no current value and no statistics.
    EXPECT_EQ(chart.CurveText(7, 1), "CH1  当前 --");
    for (auto it = chart.Curve(42, 1)->data()->constBegin(); it != chart.Curve(42, 1)->data()->constEnd(); ++it)
        EXPECT_DOUBLE_EQ(it->value, -5.0);

    const QStringList lines = LogLines();
    // The header plus two rounds of three makes seven lines.
    ASSERT_EQ(lines.size(), 7);
    // The silent station's line keeps its station number and leaves all four value cells empty.
    EXPECT_TRUE(lines[2].endsWith(",7,,,,")) << lines[2].toStdString();
    EXPECT_TRUE(lines[3].endsWith(",42,-5.0,-6.0,-7.0,-8.0")) << lines[3].toStdString();
}

TEST_F(Stations, TheShortestIntervalGrowsWithTheStationsAndTheRate) {
    // The shortest interval is the station count times one exchange, rounded up to 100 ms. At 9600
    // baud 3 × 522 = 1566 gives 1600 and 16 × 522 = 8352 gives 8400; at 1200, 3 × 675 = 2025 gives
    // 2100.
    struct Case {
        int baud;
        std::size_t stations;
        int ms;
    } cases[] = {
        // One exchange: both frames on the wire (21 characters of 10 bits),
        // the burst's end and the settle time, 500 ms; rounded up to tenths
        // of a second. 9600: 522 ms; 1200: 675 ms; 115200: 502 ms.
        {9600, 1, 600},  {9600, 2, 1100},   {9600, 3, 1600},  {9600, 8, 4200},   {9600, 16, 8400},   {1200, 1, 700},
        {1200, 3, 2100}, {1200, 16, 10800}, {115200, 1, 600}, {115200, 8, 4100}, {115200, 16, 8100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.baud) + " baud, " + std::to_string(c.stations) + " stations");
        // The port is reopened at each case's rate, since the time of one exchange depends on the
        // baud rate.
        link.Close();
        ASSERT_EQ(link.Open(kPort, c.baud, 0, 0), serial::cComm::Opened);
        EXPECT_EQ(watch.ShortestIntervalMs(c.stations), c.ms);
        std::vector<std::uint8_t> stations;
        for (std::size_t i = 0; i < c.stations; ++i) stations.push_back(static_cast<std::uint8_t>(i + 1));
        // Asks for 100 ms, below every case's shortest.
        Start(stations, 100);
        EXPECT_EQ(watch.IntervalMs(), c.ms) << "a shorter interval asked is raised to it";
        // Stopped before the next case reopens the port.
        watch.Stop();
    }
}

TEST_F(Stations, BothLogFormsReadBackIntoTheSamplesWritten) {
    // A single station first, then three. Station 42 is silent in both, which in the first run
    // touches nobody polled.
    for (const std::vector<std::uint8_t>& stations : {std::vector<std::uint8_t>{7}, {1, 7, 42}}) {
        SCOPED_TRACE(stations.size());
        silent = {42};
        Start(stations, 2000);
        // The clock carries on from the first run; it is not reset between them.
        Run(4500);
        watch.Stop();
        trend::LogReader::Result read;
        QString error;
        ASSERT_TRUE(trend::LogReader::Read(watch.LogPath(), read, error)) << error.toStdString();
        // stations is true only for the multi-station form, the one with a station column.
        EXPECT_EQ(read.stations, stations.size() > 1);
        EXPECT_EQ(read.skipped, 0u);
        // The start stamp read back is the one the stamp function gave, offset included.
        EXPECT_EQ(read.startedAt.epochMs, kWallStart);
        EXPECT_EQ(read.startedAt.utcOffsetSeconds, kOffset);
        // One station's log does not say which station it was.
        const std::vector<std::uint8_t> named = stations.size() > 1 ? stations : std::vector<std::uint8_t>{0};
        // So its samples read back under address 0.
        ASSERT_EQ(read.samples.Addresses(), named);
        for (std::size_t i = 0; i < stations.size(); ++i) {
            // Stores are matched by index, which holds because both lists keep the order the
            // stations were polled in.
            const trend::SampleStore& written = watch.Stations().At(i).samples;
            const trend::SampleStore& back = read.samples.At(i).samples;
            ASSERT_EQ(back.Size(), written.Size());
            EXPECT_EQ(back.Missed(), written.Missed());
            for (std::size_t k = 0; k < back.Size(); ++k) {
                EXPECT_DOUBLE_EQ(back.Times()[k], written.Times()[k]);
                for (int ch = 1; ch <= 4; ++ch) {
                    const double w = written.Values(ch)[k], b = back.Values(ch)[k];
                    // NaN never compares equal, so a gap must be matched by a gap rather than by
                    // ==.
                    EXPECT_TRUE(std::isnan(w) ? std::isnan(b) : w == b) << k << " CH" << ch;
                }
            }
        }
    }
}

TEST(LogReader, BadLinesAreSkippedAndCountedAndANonLogIsRefused) {
    QByteArray text =
        "time,station,CH1_degC,CH2_degC,CH3_degC,CH4_degC\r\n"
        "2024-05-01T14:03:07.000+08:00,1,25.0,-20.0,12.3,0.0\r\n"
        "2024-05-01T14:03:07.400+08:00,7,30.0,,32.0,33.0\n"
        "2024-05-01T14:03:08.000+08:00,0,25.0,-20.0,12.3,0.0\n"  // no station
        "2024-05-01T14:03:08.000+08:00,1,25.0,-20.0,12.3\n"      // a cell short
        "2024-05-01T14:03:08.000+08:00,1,25.x,-20.0,12.3,0.0\n"
        "\n"
        "2024-05-01T14:03:09.000+08:00,1,,,,\n"
        "2024-05-01T14:03:09.400+08:00,7,-3276.8,3276.7,0.1,-0.1\n"
        "2024-05-01T14:03:09.000+08:00,7,1.0,1.0,1.0,1.0\n"  // before station 7's line above
        "2024-05-01T14:03:1";                                // cut off by a pulled plug
    // The buffer reads the array in place; this overload takes a device plus the name its messages
    // use.
    QBuffer buffer(&text);
    buffer.open(QIODevice::ReadOnly);
    trend::LogReader::Result read;
    QString error;
    // Skipped lines do not refuse the log; Read still succeeds.
    ASSERT_TRUE(trend::LogReader::Read(buffer, "log.csv", read, error)) << error.toStdString();
    EXPECT_EQ(read.lines, 4u);
    EXPECT_EQ(read.skipped, 5u);
    // firstSkipped is a file line number with the header as 1, so the station-0 line is 4.
    EXPECT_EQ(read.firstSkipped, 4u);
    ASSERT_EQ(read.samples.Addresses(), (std::vector<std::uint8_t>{1, 7}));
    const trend::SampleStore& one = *read.samples.Find(1);
    ASSERT_EQ(one.Size(), 2u);
    EXPECT_EQ(one.Missed(), 1u) << "a line without any value is a poll nobody answered";
    // Times are seconds from the log's first line: station 1's line at 09.000 less 07.000 is 2.0.
    EXPECT_DOUBLE_EQ(one.Times()[1], 2.0);
    const trend::SampleStore& seven = *read.samples.Find(7);
    // Station 7's first line at 07.400 is 0.4 s after the log's first line, which is station 1's,
    // not its own.
    EXPECT_DOUBLE_EQ(seven.Times()[0], 0.4);
    // An empty cell reads back as NaN in that channel only.
    EXPECT_TRUE(std::isnan(seven.Values(2)[0]));
    // -3276.8 and 3276.7 are -32768 and 32767 tenths, the ends of the signed 16-bit range, and are
    // still accepted.
    EXPECT_DOUBLE_EQ(seven.Values(1)[1], -3276.8);
    EXPECT_DOUBLE_EQ(seven.Values(4)[1], -0.1);

    // Each case gives the expected start of the message, or null where Read must succeed.
    struct Case {
        QByteArray text;
        const char* error;
    } refused[] = {
        {"", "x.csv 是空文件"},
        {"time,CH1,CH2\n", "x.csv 不是实时曲线的日志"},
        {"\xEF\xBB\xBFtime,CH1_degC,CH2_degC,CH3_degC,CH4_degC\n", nullptr},
    };
    // read is reused from above; error is cleared so each case sees only its own message.
    for (Case& c : refused) {
        QBuffer b(&c.text);
        b.open(QIODevice::ReadOnly);
        error.clear();
        const bool ok = trend::LogReader::Read(b, "x.csv", read, error);
        EXPECT_EQ(ok, c.error == nullptr) << c.text.toStdString();
        if (c.error) {
            // Uses startsWith, since the message may go on after the expected start.
            EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.error))) << error.toStdString();
        }
    }
}

}  // namespace
