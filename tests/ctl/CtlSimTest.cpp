// kv27-ctl as a script runs it: the real program against the real kv27-sim
// on a pseudo-terminal. Each exit status is provoked the way a technician
// meets it, and what the program writes is parsed back.
#include "CtlRun.h"
#include "CtlSimFixture.h"
#include "ctl/CommandLine.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

TEST_F(CtlSim, EveryExitStatusAsATechnicianMeetsIt) {
    struct Case {
        const char* what;
        std::vector<std::string> sim;
        QStringList ctl;
        ctl::Exit exit;
        const char* says;  // a piece of the one line on standard error; empty: nothing said
    };
    const Case cases[] = {
        {"a good read", {}, {"read", "id"}, ctl::Exit::Done, ""},
        {"a bad option", {}, {"read", "temps", "--baud", "43000"}, ctl::Exit::Usage, "43000"},
        // Refused as a profile refuses them, before the port is opened.
        {"1.5 stop bits", {}, {"set", "stop", "1.5"}, ctl::Exit::Usage, "no PC port runs it"},
        {"an offset finer than a tenth", {}, {"set", "offset", "1", "1.25"}, ctl::Exit::Usage, "more than one decimal"},
        {"a silent station", {}, {"read", "temps", "--station", "9"}, ctl::Exit::NoAnswer, "no answer from station 9"},
        {"a module that never answers", {"--no-reply"}, {"read", "id"}, ctl::Exit::NoAnswer, "no answer"},
        {"an exception", {"--restart-guard", "0x1111"}, {"restart"}, ctl::Exit::ExceptionReply, "exception 03"},
        {"a bad CRC", {"--bad-crc"}, {"read", "temps"}, ctl::Exit::BadReply, "bad CRC"},
        // An adapter that hears itself: a write's own echo is not its answer.
        {"an echoing adapter", {"--echo"}, {"set", "offsets", "0.5,-0.3,0,1.2"}, ctl::Exit::Done, ""},
        {"an echoing adapter without a module",
         {"--echo", "--no-reply"},
         {"restart"},
         ctl::Exit::NoAnswer,
         "no answer"},
        {"a failed read-back",
         {"--stuck-offsets"},
         {"set", "offset", "2", "0.5"},
         ctl::Exit::ReadBackDiffers,
         "offset CH2: wrote 0.5, the module reads back 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimProcess sim;
        ASSERT_TRUE(sim.Start(KV27_SIM_PATH, c.sim));
        const Outcome r = Ctl(QStringList(c.ctl) << QStringLiteral("--port") << QString::fromStdString(sim.Device()));
        EXPECT_EQ(r.exit, static_cast<int>(c.exit)) << r.err.toStdString();
        if (*c.says) {
            EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
            EXPECT_EQ(Lines(r.err).size(), 1) << r.err.toStdString();
        } else {
            EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        }
    }
}

TEST_F(CtlSim, APortThatDoesNotOpenIsSaidWithItsReason) {
    // A device path is named once.
    Outcome r = Ctl({"read", "temps", "--port", "/dev/kv27-no-such-device"});
    EXPECT_EQ(r.exit, static_cast<int>(ctl::Exit::PortNotOpened));
    EXPECT_EQ(r.err, "kv27-ctl: /dev/kv27-no-such-device: no such device\n");

    r = Ctl({"read", "temps", "--port", "/dev/null"});
    EXPECT_EQ(r.exit, static_cast<int>(ctl::Exit::PortNotOpened));
    EXPECT_EQ(r.err, "kv27-ctl: /dev/null: not a serial port\n");

    // A COM number the console's map does not hold.
    r = Ctl({"read", "temps", "--port", "COM99"});
    EXPECT_EQ(r.exit, static_cast<int>(ctl::Exit::PortNotOpened));
    EXPECT_TRUE(r.err.contains("no such port: COM99")) << r.err.toStdString();

    // One it maps to a device that is gone: both named, each once.
    const QString dir = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/kv27-console");
    ASSERT_TRUE(QDir().mkpath(dir));
    QFile ini(dir + QStringLiteral("/kv27-console.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Ports]\nCOM43=/dev/kv27-gone\n");
    ini.close();
    r = Ctl({"read", "temps", "--port", "COM43"});
    EXPECT_EQ(r.exit, static_cast<int>(ctl::Exit::PortNotOpened));
    EXPECT_EQ(r.err, "kv27-ctl: COM43 (/dev/kv27-gone): no such device\n");
    QFile::remove(ini.fileName());
}

TEST_F(CtlSim, ComNamesComeFromTheConsolesSettings) {
    ASSERT_NO_FATAL_FAILURE(StartSim({"--id", "4660"}));
    const QString dir = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/kv27-console");
    ASSERT_TRUE(QDir().mkpath(dir));
    QFile ini(dir + QStringLiteral("/kv27-console.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[Ports]\nCOM42=%1\n").arg(device_).toUtf8());
    ini.close();

    Outcome r = Ctl({"ports", "--json"});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    const QString listed = QStringLiteral(R"({"port":"COM42","device":"%1","configured":true})").arg(device_);
    EXPECT_TRUE(Lines(r.out).contains(listed)) << r.out.toStdString();

    r = Ctl({"read", "id", "--port", "com42", "--json"});
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(r.out.toUtf8()).object().value("id").toInt(), 4660);
}

TEST_F(CtlSim, JsonLinesParseBackWithUtcTimesAndNullForAnError) {
    ASSERT_NO_FATAL_FAILURE(StartSim({"--temps", "25.0,-20.5,12.3,0", "--error-channels", "3"}));
    const Outcome r = Ctl(On({"watch", "--json", "--count", "3", "--interval", "0"}));
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    const QStringList lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 4) << r.out.toStdString();
    static const QRegularExpression utc(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)"));
    for (int i = 0; i < 3; ++i) {
        QJsonParseError error;
        const QJsonObject o = QJsonDocument::fromJson(lines[i].toUtf8(), &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << lines[i].toStdString();
        EXPECT_TRUE(utc.match(o.value("time").toString()).hasMatch()) << lines[i].toStdString();
        EXPECT_EQ(o.value("station").toInt(), 1);
        const QJsonArray t = o.value("temperatures").toArray();
        ASSERT_EQ(t.size(), 4);
        EXPECT_DOUBLE_EQ(t[0].toDouble(), 25.0);
        EXPECT_DOUBLE_EQ(t[1].toDouble(), -20.5);
        EXPECT_TRUE(t[2].isNull()) << "a channel in error is never a number";
        EXPECT_DOUBLE_EQ(t[3].toDouble(), 0.0);
    }
    const QJsonObject end = QJsonDocument::fromJson(lines[3].toUtf8()).object();
    EXPECT_EQ(end.value("event").toString(), "watch_end");
    EXPECT_EQ(end.value("readings").toInt(), 3);
    EXPECT_EQ(end.value("lost").toInt(), 0);
}

TEST_F(CtlSim, CsvIsTheTrendsLogWithAnEmptyCellForAnError) {
    ASSERT_NO_FATAL_FAILURE(StartSim({"--temps", "25.0,-20.5,12.3,0", "--error-channels", "3"}));
    const Outcome r = Ctl(On({"read", "temps", "--csv"}));
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    const QStringList lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 2) << r.out.toStdString();
    EXPECT_EQ(lines[0], "time,CH1_degC,CH2_degC,CH3_degC,CH4_degC");
    const QStringList cells = lines[1].split(QLatin1Char(','));
    ASSERT_EQ(cells.size(), 5);
    static const QRegularExpression local(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d$)"));
    EXPECT_TRUE(local.match(cells[0]).hasMatch()) << cells[0].toStdString();
    EXPECT_EQ(cells.mid(1), (QStringList{"25.0", "-20.5", "", "0.0"}));
}

TEST_F(CtlSim, SetsAreReadBackWhereTheModuleAnswersFromThenOn) {
    ASSERT_NO_FATAL_FAILURE(StartSim({}));
    // The module answers a write of its station or rate under the old one
    // and runs at the new one from then on: the tool follows it.
    Outcome r = Ctl(On({"set", "address", "7", "--json"}));
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(o.value("read_back").toInt(), 7) << r.out.toStdString();
    EXPECT_EQ(o.value("note").toString(), "the module answers at station 7 now: use --station 7");

    r = Ctl(On({"set", "baud", "19200", "--station", "7", "--json"}));
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(o.value("read_back").toInt(), 19200) << r.out.toStdString();
    EXPECT_TRUE(o.value("note").toString().contains("new line settings")) << r.out.toStdString();

    r = Ctl(On({"set", "offsets", "0.5,-0.3,0,1.2", "--station", "7", "--baud", "19200", "--json"}));
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(o.value("offsets").toArray(), (QJsonArray{0.5, -0.3, 0, 1.2}));

    r = Ctl(On({"read", "settings", "--station", "7", "--baud", "19200", "--json"}));
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(o.value("address").toInt(), 7);
    EXPECT_EQ(o.value("baud").toInt(), 19200);
}

TEST_F(CtlSim, AModuleKilledMidWatchEndsItAsLost) {
    ASSERT_NO_FATAL_FAILURE(StartSim({}));
    QProcess p;
    p.start(QStringLiteral(KV27_CTL_PATH), On({"watch", "--json", "--interval", "50"}));
    ASSERT_TRUE(p.waitForStarted());
    // Killed once a reading has come: the watch was running.
    ASSERT_TRUE(p.waitForReadyRead(kRunBoundMs));
    EXPECT_EQ(sim_.Stop(), 0);
    ASSERT_TRUE(p.waitForFinished(kRunBoundMs));
    EXPECT_EQ(p.exitCode(), static_cast<int>(ctl::Exit::LineLost));
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardError()).contains("the line was lost"));
}

TEST_F(CtlSim, AWatchCountsLostReadingsAndStrictEndsAtTheFirst) {
    ASSERT_NO_FATAL_FAILURE(StartSim({"--address", "1"}));
    // Station 2 is silent: every reading is lost, the watch still ends 0.
    Outcome r = Ctl(On({"watch", "--station", "2", "--count", "2", "--interval", "0", "--timeout", "20", "--json"}));
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    const QStringList lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 3) << r.out.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(lines[0].toUtf8()).object().value("error").toString(), "no answer");
    EXPECT_EQ(QJsonDocument::fromJson(lines[2].toUtf8()).object().value("lost").toInt(), 2);

    r = Ctl(On({"watch", "--station", "2", "--count", "5", "--interval", "0", "--timeout", "20", "--strict"}));
    EXPECT_EQ(r.exit, static_cast<int>(ctl::Exit::NoAnswer));
    EXPECT_TRUE(r.err.contains("watch: 1 readings, 1 lost")) << r.err.toStdString();
}

TEST_F(CtlSim, SaveWritesTheProfileAndApplyGivesItToAnotherModule) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString saved = dir.filePath(QStringLiteral("saved.json"));
    ASSERT_NO_FATAL_FAILURE(StartSim({}));
    Outcome r = Ctl(On({"save", saved}));
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(o.value("format").toString(), "kv27-profile");
    EXPECT_EQ(o.value("address").toInt(), 1);
    EXPECT_EQ(o.value("baud").toInt(), 9600);

    // Station 7, 19200 even, four offsets: written in the safe order, the PC
    // following the module's line, then everything read back. The address
    // spelt "station", as earlier profiles have it.
    const QString plan = dir.filePath(QStringLiteral("plan.json"));
    QFile out(plan);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(R"({"format": "kv27-profile", "version": 1, "station": 7, "baud": 19200, "parity": "EVEN",
                  "stop_bits": "1", "offsets": [0.5, -0.3, 0, 1.2]})");
    out.close();
    r = Ctl(On({"apply", plan, "--json"}));
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    const QJsonObject applied = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(applied.value("station").toInt(), 7) << r.out.toStdString();
    EXPECT_EQ(applied.value("differences").toInt(), 0);
    EXPECT_EQ(applied.value("offsets").toArray(), (QJsonArray{0.5, -0.3, 0, 1.2}));

    r = Ctl(On({"read", "settings", "--station", "7", "--baud", "19200", "--parity", "even", "--json"}));
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    const QJsonObject now = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(now.value("address").toInt(), 7);
    EXPECT_EQ(now.value("parity").toString(), "EVEN");
}

TEST_F(CtlSim, ApplySaysWhatDiffersAndABadProfileIsRefusedBeforeAnythingIsSent) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&](const char* name, const QByteArray& text) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return f.fileName();
    };
    ASSERT_NO_FATAL_FAILURE(StartSim({"--stuck-offsets", "--log"}));
    Outcome r = Ctl(
        On({"apply", write("offsets.json", R"({"format":"kv27-profile","version":1,"offsets":[1,null,null,null]})")}));
    EXPECT_EQ(r.exit, static_cast<int>(ctl::Exit::ReadBackDiffers)) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("offsets")) << r.err.toStdString();

    r = Ctl(On({"apply", write("rate.json", R"({"format":"kv27-profile","version":1,"baud":43000})")}));
    EXPECT_EQ(r.exit, static_cast<int>(ctl::Exit::Usage));
    EXPECT_TRUE(r.err.contains("baud")) << r.err.toStdString();
    r = Ctl(On({"apply", write("newer.json", R"({"format":"kv27-profile","version":2})")}));
    EXPECT_EQ(r.exit, static_cast<int>(ctl::Exit::Usage));
    EXPECT_EQ(Lines(r.err).size(), 1) << r.err.toStdString();
}

// The end-of-line loop against a line where modules come and go: each is
// found at its factory settings, commissioned, verified after its restart,
// reported, and waited out before the next.
TEST_F(CtlSim, CommissionRunsModuleAfterModuleAndReportsEach) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString plan = dir.filePath(QStringLiteral("plan.json"));
    const QString report = dir.filePath(QStringLiteral("report.csv"));
    QFile out(plan);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(R"({"format":"kv27-profile","version":1,"station":7,"baud":19200,"parity":"EVEN",
                  "stop_bits":"1","offsets":[0.5,-0.3,0,1.2]})");
    out.close();
    // The second module keeps its offsets: it must fail its verification.
    // Each module stays 6 s: commissioning one takes about a second, also
    // under the sanitizers on a busy machine.
    ASSERT_NO_FATAL_FAILURE(
        StartSim({"--line", "--dwell", "6", "--gap", "0.5", "--modules", "3", "--id", "100", "--keeps-offsets", "2"}));
    QProcess p;
    p.start(QStringLiteral(KV27_CTL_PATH), On({"commission", plan, "--repeat", "--report", report, "--json"}));
    ASSERT_TRUE(p.waitForStarted());
    QStringList rows;
    QByteArray pending;
    QElapsedTimer clock;
    clock.start();
    while (rows.size() < 3 && clock.elapsed() < 3 * kRunBoundMs && p.state() == QProcess::Running) {
        p.waitForReadyRead(200);
        pending += p.readAllStandardOutput();
        for (qsizetype nl; (nl = pending.indexOf('\n')) >= 0; pending.remove(0, nl + 1))
            rows << QString::fromUtf8(pending.left(nl));
    }
    ASSERT_EQ(rows.size(), 3) << QString::fromUtf8(p.readAllStandardError()).toStdString();
    p.terminate();  // as Ctrl+C: the loop ends with its summary
    ASSERT_TRUE(p.waitForFinished(kRunBoundMs));
    EXPECT_EQ(p.exitCode(), static_cast<int>(ctl::Exit::ReadBackDiffers)) << "one module failed";
    const QString end = QString::fromUtf8(pending + p.readAllStandardOutput()).trimmed();
    EXPECT_EQ(QJsonDocument::fromJson(end.toUtf8()).object().value("failed").toInt(), 1) << end.toStdString();

    QFile csv(report);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QStringList lines = Lines(QString::fromUtf8(csv.readAll()));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0],
              "time,id,address_before,baud_before,parity_before,stop_bits_before,address,baud,parity,"
              "stop_bits,offset_1,offset_2,offset_3,offset_4,result");
    const char* expected[] = {
        ",100,1,9600,NONE,1,7,19200,EVEN,1,0.5,-0.3,0,1.2,ok",
        ",101,1,9600,NONE,1,7,19200,EVEN,1,0,0,0,0,\"failed: ", ",102,1,9600,NONE,1,7,19200,EVEN,1,0.5,-0.3,0,1.2,ok"};
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(lines[i + 1].contains(expected[i])) << lines[i + 1].toStdString();
}

TEST_F(CtlSim, CommissionRefusesAStationThatAnotherModuleHolds) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString plan = dir.filePath(QStringLiteral("plan.json"));
    QFile out(plan);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(R"({"format":"kv27-profile","version":1,"station":7,"offsets":[1,1,1,1]})");
    out.close();
    // The new module at 1 and another that stays at 7.
    ASSERT_NO_FATAL_FAILURE(StartSim({"--line", "--address", "1,7", "--modules", "1"}));
    const Outcome r = Ctl(On({"commission", plan, "--json"}));
    EXPECT_EQ(r.exit, static_cast<int>(ctl::Exit::Failure)) << r.err.toStdString();
    const QJsonObject row = QJsonDocument::fromJson(Lines(r.out).value(0).toUtf8()).object();
    EXPECT_EQ(row.value("result").toString(), "refused: station 7 already answers on the line") << r.out.toStdString();
    // Nothing was written to the new module.
    const Outcome offsets = Ctl(On({"read", "offsets", "--json"}));
    EXPECT_EQ(QJsonDocument::fromJson(offsets.out.toUtf8()).object().value("offsets").toArray(),
              (QJsonArray{0, 0, 0, 0}));
}

// Several stations on the line, each read in turn: every line names its
// station and holds that station's own values; a silent one's are its own.
TEST_F(CtlSim, WatchReadsEveryStationInTurnEachWithItsOwnValues) {
    ASSERT_NO_FATAL_FAILURE(
        StartSim({"--address", "1,7,42", "--temps", "25.0,-20.0,12.3,0/30.5,31.5,32.5,33.5/-5.0,-6.0,-7.0,-8.0"}));
    Outcome r =
        Ctl(On({"watch", "--station", "1,7,9,42", "--csv", "--count", "2", "--interval", "0", "--timeout", "50"}));
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    QStringList lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 9) << r.out.toStdString();
    EXPECT_EQ(lines[0], "time,station,CH1_degC,CH2_degC,CH3_degC,CH4_degC");
    const QStringList own = {"1,25.0,-20.0,12.3,0.0", "7,30.5,31.5,32.5,33.5", "9,,,,", "42,-5.0,-6.0,-7.0,-8.0"};
    for (int i = 1; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].section(QLatin1Char(','), 1), own[(i - 1) % 4]) << lines[i].toStdString();
    EXPECT_TRUE(r.err.contains("watch: 8 readings, 2 lost")) << r.err.toStdString();

    r = Ctl(On({"watch", "--station", "7,42", "--json", "--count", "1", "--interval", "0"}));
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 3) << r.out.toStdString();
    const QJsonObject seven = QJsonDocument::fromJson(lines[0].toUtf8()).object();
    const QJsonObject last = QJsonDocument::fromJson(lines[1].toUtf8()).object();
    EXPECT_EQ(seven.value("station").toInt(), 7);
    EXPECT_EQ(seven.value("temperatures").toArray(), (QJsonArray{30.5, 31.5, 32.5, 33.5}));
    EXPECT_EQ(last.value("station").toInt(), 42);
    EXPECT_EQ(last.value("temperatures").toArray(), (QJsonArray{-5.0, -6.0, -7.0, -8.0}));
    EXPECT_EQ(QJsonDocument::fromJson(lines[2].toUtf8()).object().value("readings").toInt(), 2);
}

// Detection probes every module at once: two on the line answer together,
// and what arrives is neither's frame. That is said, not "no module".
TEST_F(CtlSim, DetectSaysThatAnswersCollided) {
    ASSERT_NO_FATAL_FAILURE(StartSim({"--address", "1,7"}));
    const QString dir = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/kv27-console");
    ASSERT_TRUE(QDir().mkpath(dir));
    QFile ini(dir + QStringLiteral("/kv27-console.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[Ports]\nCOM5=%1\n").arg(device_).toUtf8());
    ini.close();
    const Outcome r = Ctl({"detect"});
    QFile::remove(ini.fileName());
    EXPECT_EQ(r.exit, static_cast<int>(ctl::Exit::BadReply)) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("no module answered alone: answers collided (bad CRC) on COM5 at 9600 bit/s"))
        << r.err.toStdString();
    EXPECT_EQ(Lines(r.err).size(), 1) << r.err.toStdString();
}

// What commission waits for is shown on a terminal, one line rewritten in
// place and taken off before the result; a pipe gets none of it.
TEST_F(CtlSim, CommissionShowsProgressOnATerminalOnly) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString plan = dir.filePath(QStringLiteral("plan.json"));
    QFile out(plan);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(R"({"format":"kv27-profile","version":1,"address":1,"offsets":[1,1,1,1]})");
    out.close();
    ASSERT_NO_FATAL_FAILURE(StartSim({}));

    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    QProcess p;
    p.setChildProcessModifier([terminal] { ::dup2(terminal, STDERR_FILENO); });
    p.start(QStringLiteral(KV27_CTL_PATH), On({"commission", plan, "--json"}));
    const bool finished = p.waitForFinished(kRunBoundMs);
    ::close(terminal);
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    QByteArray shown;
    char buffer[4096];
    for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;) shown.append(buffer, n);
    ::close(master);
    ASSERT_TRUE(finished);
    EXPECT_EQ(p.exitCode(), 0) << shown.toStdString();
    EXPECT_TRUE(shown.contains("\rcommission: waiting for a module")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("\rcommission: the module at station 1 found")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("\r\033[K")) << shown.toStdString();

    const Outcome piped = Ctl(On({"commission", plan, "--json"}));
    EXPECT_EQ(piped.exit, 0) << piped.err.toStdString();
    EXPECT_TRUE(piped.err.isEmpty()) << piped.err.toStdString();
}

TEST_F(CtlSim, TheTimeoutWidensTheScansAnswerWindow) {
    ASSERT_NO_FATAL_FAILURE(StartSim({"--reply-delay", "60"}));
    const Outcome quick = Ctl(On({"scan", "1-3"}));
    EXPECT_EQ(quick.exit, static_cast<int>(ctl::Exit::NoAnswer)) << "60 ms is past the 27 ms window at 9600";
    const Outcome patient = Ctl(On({"scan", "1-3", "--timeout", "100"}));
    EXPECT_EQ(patient.exit, 0) << patient.err.toStdString();
    EXPECT_TRUE(patient.out.contains(QStringLiteral("1 station(s) found"))) << patient.out.toStdString();
}

}  // namespace
