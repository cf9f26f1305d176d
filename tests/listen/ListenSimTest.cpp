// kv27-ctl listen as a technician runs it: the real program on a real
// pseudo-terminal, hearing kv27-sim play another master whose bytes come in
// 16 ms pieces as from a USB adapter; the capture file read back by tshark.

#include "ProcessRun.h"
#include "SimProcess.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// Bound on the wait for the simulator's closing line after it is sent SIGTERM.
constexpr int kSimLineMs = 5000;
// The frame count passed to --count, so it is the number of JSON frame lines expected and also the
// number of pcap records tshark must list.
constexpr int kFrames = 60;

// Splits the program's output into lines, skipping empty ones, and parses each line as one JSON
// object; a line that is not a JSON object becomes an empty object, which the caller then counts
// as a frame.
QList<QJsonObject> JsonLines(const QString& text) {
    QList<QJsonObject> out;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        out << QJsonDocument::fromJson(line.toUtf8()).object();
    return out;
}

class ListenSim : public ::testing::Test {
protected:
    // The simulator plays a master that polls stations 1, 2 and 3 back to back and hands its bytes
    // over in 16 ms pieces; its poll list includes 0x10, register 16, which is the source of the
    // exception replies the first test counts.
    void SetUp() override {
        ASSERT_TRUE(sim_.Start(KV27_SIM_PATH, {"--master", "--address", "1,2,3", "--interval", "0", "--chunk-ms", "16",
                                               "--poll", "0x28:4,0x1F4:4,1,0x10:1"}));
        ASSERT_TRUE(dir_.isValid());
    }

    // What the virtual master says at exit ("played 12 requests, 12 replies; heard 0 bytes").
    std::string StopSim() {
        // SIGTERM makes the simulator print its one summary line, which must be read before Stop()
        // ends the process; the tests look in it for "; heard 0 bytes" to show the listener wrote
        // nothing to the line.
        sim_.Signal(SIGTERM);
        const std::string said = sim_.ReadLine(kSimLineMs);
        sim_.Stop();
        return said;
    }

    SimProcess sim_;
    QTemporaryDir dir_;
};

// Every frame whole, paired and in the module's words, though the adapter
// cuts them anywhere; the line never hears a byte from the listener.
TEST_F(ListenSim, HearsEveryFrameWholeAndSendsNothing) {
    // The capture lives in the fixture's temporary directory, so it goes away with the fixture.
    const QString pcap = dir_.filePath(QStringLiteral("bus.pcap"));
    // Execute waits for the program to exit; listen ends by itself after kFrames frames, so the
    // simulator keeps playing for the whole run.
    const Outcome r = Execute(QStringLiteral(KV27_CTL_PATH),
                              {QStringLiteral("listen"), QStringLiteral("--port"),
                               QString::fromStdString(sim_.Device()), QStringLiteral("--count"),
                               QString::number(kFrames), QStringLiteral("--json"), QStringLiteral("--pcap"), pcap});
    // The simulator is stopped before any ASSERT can leave the test, and its byte count covers the
    // entire listening run.
    const std::string played = StopSim();
    EXPECT_NE(played.find("; heard 0 bytes"), std::string::npos) << played;
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();

    QList<QJsonObject> frames;
    QList<QJsonObject> summary;
    // Summary objects carry a "summary" key; every other line, including any that failed to parse,
    // counts as a frame.
    for (const QJsonObject& o : JsonLines(r.out)) (o.contains(QStringLiteral("summary")) ? summary : frames) << o;
    ASSERT_EQ(frames.size(), kFrames);
    // Listening may begin in the middle of a frame: from the first request on, every frame is whole.
    qsizetype first = 0;
    while (first < frames.size() && frames[first][QStringLiteral("direction")] != QStringLiteral("request")) ++first;
    // Only the pieces of one interrupted exchange may come before the first request; needing four
    // or more frames to reach one means framing went wrong.
    ASSERT_LT(first, 4);
    int temperatures = 0, exceptions = 0;
    // Walks request/reply pairs from the first request; the `i + 1 < size` test drops a trailing
    // request whose reply fell beyond --count.
    for (qsizetype i = first; i + 1 < frames.size(); i += 2) {
        const QJsonObject& request = frames[i];
        const QJsonObject& reply = frames[i + 1];
        SCOPED_TRACE(request[QStringLiteral("hex")].toString().toStdString());
        EXPECT_EQ(request[QStringLiteral("direction")].toString(), QStringLiteral("request"));
        EXPECT_EQ(request[QStringLiteral("status")].toString(), QStringLiteral("good"));
        EXPECT_EQ(reply[QStringLiteral("direction")].toString(), QStringLiteral("reply"));
        // The same station on both sides shows the reply was paired with its own request and not
        // with a neighbour's.
        EXPECT_EQ(reply[QStringLiteral("station")], request[QStringLiteral("station")]);
        EXPECT_TRUE(reply[QStringLiteral("turnaround_ms")].isDouble());
        const QString status = reply[QStringLiteral("status")].toString();
        const QString words = reply[QStringLiteral("words")].toString();
        if (status == QStringLiteral("exception")) {
            // The module has no register 16.
            ++exceptions;
            EXPECT_EQ(reply[QStringLiteral("exception")].toString(), QStringLiteral("illegal data address"));
            EXPECT_EQ(words, QStringLiteral("read register 16"));
            continue;
        }
        EXPECT_EQ(status, QStringLiteral("good"));
        if (words.startsWith(QStringLiteral("read CH1-CH4 temperature: "))) ++temperatures;
    }
    // Both counts above zero show the poll list was played through, good reads and refusals alike.
    EXPECT_GT(temperatures, 0);
    EXPECT_GT(exceptions, 0);
    // Per station, then all of them.
    ASSERT_EQ(summary.size(), 4);
    // Four rows are stations 1, 2 and 3 plus the total, and the total comes last.
    EXPECT_EQ(summary.back()[QStringLiteral("summary")].toString(), QStringLiteral("all"));
    // No CRC errors means the 16 ms cuts never split a frame in the wrong place.
    EXPECT_EQ(summary.back()[QStringLiteral("bad_crc")].toInt(), 0);
    EXPECT_TRUE(summary[0].contains(QStringLiteral("turnaround_p95_ms")));

    // The capture as Wireshark reads it, once link type 147 is Modbus RTU.
    const QString tshark = QStandardPaths::findExecutable(QStringLiteral("tshark"));
    ASSERT_FALSE(tshark.isEmpty()) << "tshark is missing: ./test installs it (scripts/deps.sh)";
    // The user DLT table maps link type 147 to the mbrtu dissector, and "-T fields" prints one
    // tab-separated line per packet with the unit id and the function code.
    const Outcome t =
        Execute(tshark, {QStringLiteral("-r"), pcap, QStringLiteral("-o"),
                         QStringLiteral("uat:user_dlts:\"User 0 (DLT=147)\",\"mbrtu\",\"0\",\"\",\"0\",\"\""),
                         QStringLiteral("-T"), QStringLiteral("fields"), QStringLiteral("-e"),
                         QStringLiteral("mbrtu.unit_id"), QStringLiteral("-e"), QStringLiteral("modbus.func_code")});
    ASSERT_EQ(t.exit, 0) << t.err.toStdString();
    const QStringList records = t.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One record per frame, including the leading pieces, so record i and JSON frame i describe
    // the same bytes.
    ASSERT_EQ(records.size(), kFrames);
    for (qsizetype i = first; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        // Checking starts at `first` because earlier pieces may not dissect; an exception reply's
        // function such as 0x83 is compared as 0x83 & 0x7F = 3.
        const QStringList fields = records[i].split(QLatin1Char('\t'));
        ASSERT_EQ(fields.size(), 2);
        EXPECT_EQ(fields[0].toInt(), frames[i][QStringLiteral("station")].toInt());
        // The dissector gives an exception's function without its flag.
        EXPECT_EQ(fields[1].toInt(), frames[i][QStringLiteral("function")].toInt() & 0x7F);
    }
}

// --seconds ends the run on time instead of on a count; with the simulator polling at interval 0,
// half a second yields many rows.
TEST_F(ListenSim, StopsAfterSecondsAndWritesCsv) {
    const Outcome r =
        Execute(QStringLiteral(KV27_CTL_PATH),
                {QStringLiteral("listen"), QStringLiteral("--port"), QString::fromStdString(sim_.Device()),
                 QStringLiteral("--seconds"), QStringLiteral("0.5"), QStringLiteral("--csv")});
    EXPECT_NE(StopSim().find("; heard 0 bytes"), std::string::npos);
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The header plus more than ten data rows.
    ASSERT_GT(lines.size(), 10);
    EXPECT_EQ(lines[0], QStringLiteral("time,station,function,direction,turnaround_ms,status,exception,words,hex"));
    // The per-station figures go to standard error, so the CSV stays one table.
    EXPECT_TRUE(r.err.contains(QStringLiteral("summary=all")));
    // At least one reply row, so the CSV carries paired traffic and not only requests.
    EXPECT_TRUE(r.out.contains(QStringLiteral(",reply,")));
}

TEST_F(ListenSim, ACaptureThatCannotBeWrittenIsSaid) {
    // The missing folders make the capture file impossible to create.
    const QString pcap = dir_.filePath(QStringLiteral("no/such/folder/bus.pcap"));
    const Outcome r =
        Execute(QStringLiteral(KV27_CTL_PATH),
                {QStringLiteral("listen"), QStringLiteral("--port"), QString::fromStdString(sim_.Device()),
                 QStringLiteral("--count"), QStringLiteral("5"), QStringLiteral("--pcap"), pcap});
    // Exit 1 with the path named, and an empty stdout shows the failure is reported before any
    // frame is printed.
    EXPECT_EQ(r.exit, 1);
    EXPECT_TRUE(r.err.contains(pcap)) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
}

// Each misuse must exit with 2, distinct from the runtime failure code 1 above, and stderr must
// name the offending option or rule.
TEST(ListenCommandLine, WrongUses) {
    struct Case {
        QStringList args;
        const char* says;
    };
    const Case cases[] = {
        {{"listen", "--port", "/dev/null", "--seconds", "0"}, "--seconds"},
        {{"listen", "--port", "/dev/null", "--seconds", "x"}, "--seconds"},
        {{"read", "temps", "--port", "/dev/null", "--pcap", "a.pcap"}, "only for listen"},
        {{"listen", "extra", "--port", "/dev/null"}, "takes no arguments"},
        {{"listen"}, "--port is needed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const Outcome r = Execute(QStringLiteral(KV27_CTL_PATH), c.args);
        EXPECT_EQ(r.exit, 2);
        EXPECT_TRUE(r.err.contains(QLatin1String(c.says))) << r.err.toStdString();
    }
}

}  // namespace
