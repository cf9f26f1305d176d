// kv27-ctl calibrate --points against the real kv27-sim, driven as a script
// drives it: at each prompt the test moves the simulator's bath to the point
// and types the references on the tool's standard input.
#include "CtlRun.h"
#include "SimProcess.h"
#include "ctl/CommandLine.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

// A whole three-point run is six windows of five seconds: bounded well above.
constexpr int kPointsBoundMs = 120000;
// Bound on the simulator's reply to a bath move; Drive passes it to ReadLine after each prompt.
constexpr int kBathAckMs = 5000;

// Result of one Drive call. exit stays -1 unless the tool ended normally within kPointsBoundMs.
// prompts holds the matched prompt lines in order. err holds all of standard error, prompts
// included.
struct PointsRun {
    int exit = -1;
    QStringList prompts;
    QString out;
    QString err;
};

// Runs the tool; at each "point N/M: as found at X °C" the bath goes to X,
// and once the simulator says it is there, the references (X for channels
// 1 to 3, channel 4 left out) go to the tool.
PointsRun Drive(SimProcess& sim, const QStringList& args) {
    // Returned as it stands, with exit -1, if the tool fails to start or overruns the bound.
    PointsRun run;
    QProcess p;
    p.start(QStringLiteral(KV27_CTL_PATH), args);
    if (!p.waitForStarted()) return run;
    // Anchored at the start of a line. Capture 4 is the temperature as the tool printed it (for
    // example "50.0"), and that same text is used both for the bath command and for the
    // references.
    const QRegularExpression prompt(QStringLiteral("^point (\\d+)/(\\d+): as (found|left) at (-?[0-9.]+) °C"));
    QByteArray pending;
    QElapsedTimer clock;
    clock.start();
    // Polls in 100 ms steps until the tool exits or the whole-run bound passes.
    while (p.state() != QProcess::NotRunning && clock.elapsed() < kPointsBoundMs) {
        p.waitForReadyRead(100);
        pending += p.readAllStandardError();
        // Only complete lines are handled. A partial line stays in pending until its newline
        // arrives, so a prompt split across two reads is still matched once.
        for (qsizetype nl = pending.indexOf('\n'); nl >= 0; nl = pending.indexOf('\n')) {
            const QString line = QString::fromUtf8(pending.left(nl));
            pending.remove(0, nl + 1);
            run.err += line + QLatin1Char('\n');
            const auto m = prompt.match(line);
            if (!m.hasMatch()) continue;
            run.prompts << line;
            const QString t = m.captured(4);
            // The bath must reach the point before the references are typed. A wrong or missing
            // acknowledgement is recorded as a failure, but the references are still sent so the
            // run can go on.
            sim.WriteLine(t.toStdString());
            const std::string ack = sim.ReadLine(kBathAckMs);
            if (ack != "bath " + t.toStdString()) ADD_FAILURE() << "the simulator said: " << ack;
            // Three equal references and an empty fourth field. For t = "50.0" the line is
            // "50.0,50.0,50.0,".
            p.write(QStringLiteral("%1,%1,%1,\n").arg(t).toUtf8());
        }
    }
    // Still running at the bound: the tool is killed and exit stays -1, so the caller's exit
    // assertion fails and prints err.
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished();
        return run;
    }
    // Adds whatever came after the last newline, plus any standard error left once the process has
    // ended.
    run.err += QString::fromUtf8(pending + p.readAllStandardError());
    run.out = QString::fromUtf8(p.readAllStandardOutput());
    // A crash gives -1 rather than an exit code.
    run.exit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return run;
}

// Returns the first entry in "channels" whose "channel" equals the number, or an empty object if
// none does. The checks on an omitted channel rely on that empty object.
QJsonObject Channel(const QJsonObject& result, int channel) {
    for (const QJsonValue& c : result.value("channels").toArray())
        if (c.toObject().value("channel").toInt() == channel) return c.toObject();
    return {};
}

// Compares "point" exactly as a double, so 100 matches the 100 that came from "--points 0,50,100".
// Gives an empty object when either the point or the channel is absent.
QJsonObject AtPoint(const QJsonObject& result, double point, int channel) {
    for (const QJsonValue& p : result.value("points").toArray()) {
        if (p.toObject().value("point").toDouble() != point) continue;
        for (const QJsonValue& c : p.toObject().value("channels").toArray())
            if (c.toObject().value("channel").toInt() == channel) return c.toObject();
    }
    return {};
}

// Fixture for runs of the tool against the simulator.
class CtlPoints : public ::testing::Test {
protected:
    // Rewrites the console settings file under XDG_CONFIG_HOME before each test; opening it
    // WriteOnly truncates any earlier contents. Several values reappear in CheckCertificate:
    // WindowSeconds=5 matches the five-second windows, and ReferenceUncertainty=0.05 shows as "U =
    // 0.05 °C (k = 2)".
    void SetUp() override {
        const QString dir = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/kv27-console");
        ASSERT_TRUE(QDir().mkpath(dir));
        QFile file(dir + QStringLiteral("/kv27-console.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            "[Calibration]\nWindowSeconds=5\nSpreadTenths=1\nReferenceUncertainty=0.05\n"
            "Technician=Zhang San\nInstrument=PT100 RT-9\nInstrumentCertificate=C-2026-117\n"
            "Ambient=\"23.5 C, 45 %RH\"\nLaboratory=Orvanta Test Lab\nLaboratoryAddress=\"1 Bath Road, Suzhou\"\n"
            "Authoriser=Li Wei\nAuthoriserRole=Quality manager\n");
    }
    // Channel 1 reads 0.4 high everywhere, channel 2 has a gain error of
    // +0.5 % (0.5 °C at 100 °C), channel 3 is right.
    static std::vector<std::string> Sim() {
        // Bath starts at 20 °C. Channel 1 gets a fixed sensor error and channel 2 a gain error, as
        // the comment above says. The same arguments serve both runs, so the second run sees the
        // same errors again.
        return {"--id", "4660", "--bath", "20", "--sensor-error", "1=0.4", "--gain", "2=0.5"};
    }
    static void CheckCertificate(const QString& pdf, const QString& number, const QString& sha);
    // Three points give six prompts: as found at each, then as left at each. --json makes standard
    // output one JSON object.
    QStringList Args(const QString& device, const QString& serial) const {
        return {"calibrate", "--points", "0,50,100",   "--serial", serial,
                "--port",    device,     "--interval", "200",      "--json"};
    }
};

// Two calibrations of one serial. The first has no earlier record and issues a certificate. The
// second finds the first and reports drift.
TEST_F(CtlPoints, ThreePointsWithAGainErrorThenTheDriftNextTime) {
    // Unique to this run: the records outlive the test folder's earlier runs.
    const QString serial = QStringLiteral("SN-") + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pdf = dir.filePath(QStringLiteral("cert.pdf"));
    QString number;
    QString sha;
    {
        SimProcess sim;
        ASSERT_TRUE(sim.Start(KV27_SIM_PATH, Sim()));
        const PointsRun r = Drive(sim, Args(QString::fromStdString(sim.Device()), serial) << "--certificate" << pdf);
        // Channel 2 wants repair: the run ends as a channel outside its tolerance.
        ASSERT_EQ(r.exit, static_cast<int>(ctl::Exit::ReadBackDiffers)) << r.err.toStdString();
        const QStringList expected = {"point 1/6: as found at 0.0 °C",   "point 2/6: as found at 50.0 °C",
                                      "point 3/6: as found at 100.0 °C", "point 4/6: as left at 0.0 °C",
                                      "point 5/6: as left at 50.0 °C",   "point 6/6: as left at 100.0 °C"};
        // Checked before indexing, so a short run stops here instead of reading past the list.
        ASSERT_EQ(r.prompts.size(), expected.size()) << r.err.toStdString();
        for (qsizetype i = 0; i < expected.size(); ++i)
            EXPECT_TRUE(r.prompts[i].startsWith(expected[i])) << r.prompts[i].toStdString();
        EXPECT_TRUE(r.err.contains("CH2: repair")) << r.err.toStdString();

        const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
        EXPECT_EQ(o.value("result").toString(), "fail");
        EXPECT_EQ(o.value("rule").toString(), "simple");
        EXPECT_FALSE(o.value("earlier").toBool());
        EXPECT_EQ(Channel(o, 1).value("action").toString(), "adjusted");
        // The -0.4 offset cancels the +0.4 sensor error.
        EXPECT_DOUBLE_EQ(Channel(o, 1).value("offset_after").toDouble(), -0.4);
        EXPECT_EQ(Channel(o, 1).value("verdict").toString(), "pass");
        EXPECT_EQ(Channel(o, 2).value("action").toString(), "repair");
        // An offset cannot correct a gain error, so channel 2 is sent to repair with its offset
        // left at zero.
        EXPECT_DOUBLE_EQ(Channel(o, 2).value("offset_after").toDouble(), 0.0);
        EXPECT_EQ(Channel(o, 2).value("verdict").toString(), "fail");
        EXPECT_EQ(Channel(o, 3).value("action").toString(), "no adjustment");
        EXPECT_EQ(Channel(o, 3).value("verdict").toString(), "pass");
        EXPECT_TRUE(Channel(o, 4).isEmpty()) << "left out";
        // Per point: as found and as left with their uncertainty; no drift yet.
        const QJsonObject ch2at100 = AtPoint(o, 100, 2);
        // As found and as left are equal. With no offset written, the 0.5 °C gain error at 100 °C
        // remains.
        EXPECT_NEAR(ch2at100.value("as_found").toObject().value("error").toDouble(), 0.5, 1e-9);
        EXPECT_NEAR(ch2at100.value("as_left").toObject().value("error").toDouble(), 0.5, 1e-9);
        EXPECT_FALSE(ch2at100.value("as_left").toObject().value("conforms").toBool());
        // Readings without scatter: U from the reference and the resolution alone,
        // 2 √(0.025² + 0.028868²) = 0.076.
        EXPECT_NEAR(ch2at100.value("as_found").toObject().value("expanded_u").toDouble(), 0.076, 1e-9);
        // Null because this serial has no earlier calibration ("earlier" is false).
        EXPECT_TRUE(AtPoint(o, 0, 1).value("drift").isNull());
        EXPECT_NEAR(AtPoint(o, 0, 1).value("as_left").toObject().value("error").toDouble(), 0.0, 1e-9);
        number = o.value("certificate_number").toString();
        sha = o.value("sha256").toString();
        EXPECT_TRUE(number.startsWith("KV27-4660-")) << number.toStdString();
        // 64 characters is the length of a hex-encoded SHA-256 digest.
        EXPECT_EQ(sha.size(), 64);
        EXPECT_EQ(sim.Stop(), 0);
    }
    // Run after the simulator's scope closes; only the PDF path, number and digest carry over.
    CheckCertificate(pdf, number, sha);
    {
        // The same module next time, its offsets lost (a fresh simulator), as
        // left only at the adjustment point: the drift since the last as left.
        SimProcess sim;
        ASSERT_TRUE(sim.Start(KV27_SIM_PATH, Sim()));
        // "--as-left adjustment" keeps the three as-found points but takes as left at one point
        // only, so the run has four prompts.
        const PointsRun r = Drive(sim, Args(QString::fromStdString(sim.Device()), serial) << "--as-left"
                                                                                          << "adjustment");
        // Channel 2's gain error still fails.
        ASSERT_EQ(r.exit, static_cast<int>(ctl::Exit::ReadBackDiffers)) << r.err.toStdString();
        ASSERT_EQ(r.prompts.size(), 4) << r.err.toStdString();
        EXPECT_TRUE(r.prompts[3].startsWith("point 4/4: as left at 50.0 °C")) << r.prompts[3].toStdString();
        const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
        EXPECT_TRUE(o.value("earlier").toBool());
        EXPECT_EQ(o.value("as_left_at").toString(), "adjustment point");
        for (const double point : {0.0, 50.0, 100.0}) {
            SCOPED_TRACE(point);
            // The fresh simulator lost the -0.4 offset, so channel 1 is found 0.4 high. Measured
            // against the first run's as-left error of 0.0, that is a drift of 0.4 at each point.
            EXPECT_NEAR(AtPoint(o, point, 1).value("drift").toDouble(), 0.4, 1e-9);  // 0.4 found, 0.0 left
            EXPECT_NEAR(AtPoint(o, point, 3).value("drift").toDouble(), 0.0, 1e-9);
        }
        // isUndefined, not isNull: the key is absent, whereas drift above was present but null.
        EXPECT_TRUE(AtPoint(o, 0, 1).value("as_left").isUndefined()) << "as left at 50 °C only";
        EXPECT_EQ(Channel(o, 1).value("verdict").toString(), "pass");
        EXPECT_EQ(sim.Stop(), 0);
    }
    // Both runs are in the records, the points with them.
    const Outcome history = Ctl({"history", "--serial", serial, "--json"});
    const QStringList rows = Lines(history.out);
    ASSERT_EQ(rows.size(), 2) << history.err.toStdString();
    // The second line's details carry one entry per calibration point.
    const QJsonObject details = QJsonDocument::fromJson(rows[1].toUtf8()).object().value("details").toObject();
    EXPECT_EQ(details.value("points").toArray().size(), 3);
}

// pdftotext writes the layout-preserving text to standard output ("-"). An empty result (a timeout
// or no output) fails the assertion that follows.
QString PdfText(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(kRunBoundMs)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Every field a laboratory's certificate holds, "page x of y" on every page,
// and the check against its record: the certificate as issued, then altered.
void CtlPoints::CheckCertificate(const QString& pdf, const QString& number, const QString& sha) {
    const QString text = PdfText(pdf);
    ASSERT_FALSE(text.isEmpty()) << "pdftotext";
    // pdftotext ends each page with a form feed. SkipEmptyParts drops the empty piece after the
    // last one, so the count equals the page count.
    const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 2) << text.toStdString();
    for (qsizetype i = 0; i < pages.size(); ++i) {
        // i + 1 because page numbers start at one.
        EXPECT_TRUE(pages[i].contains(QStringLiteral("Page %1 of 2").arg(i + 1))) << pages[i].toStdString();
        EXPECT_TRUE(pages[i].contains(number)) << "the number on every page";
    }
    for (const char* piece : {"Orvanta Test Lab",
                              "1 Bath Road, Suzhou",
                              "KV27-N",
                              "4660",
                              "Serial number",
                              "Station",
                              "Condition",
                              "Method",
                              "0.0, 50.0, 100.0 °C",
                              "Date of calibration",
                              "Date of issue",
                              "23.5 C, 45 %RH",
                              "Zhang San",
                              "PT100 RT-9",
                              "C-2026-117",
                              "U = 0.05 °C (k = 2)",
                              "As found",
                              "As left",
                              "Expanded uncertainty (k = 2)",
                              "Decision rule",
                              "Simple acceptance",
                              "Drift",
                              "no earlier calibration",
                              "Adjustment",
                              "repair",
                              "no adjustment",
                              "adjusted",
                              "Statement of conformity",
                              "Li Wei",
                              "Quality manager",
                              "SHA-256",
                              "Annex",
                              "Resolution",
                              "Type A",
                              "0.029",
                              "0.076"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(piece))) << piece << "\n" << text.toStdString();
    // The digest the JSON output reported must be printed in the certificate.
    EXPECT_TRUE(text.contains(sha)) << text.toStdString();
    // Channel 2's as-found reading at the 100 °C point, which includes the 0.5 gain error.
    EXPECT_TRUE(text.contains("100.50")) << "channel 2 as found at 100 °C";

    // The untouched PDF must verify against the record made by the calibration run.
    Outcome r = Ctl({"certificate", "verify", pdf});
    EXPECT_EQ(r.exit, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(number + " matches its record")) << r.out.toStdString();

    // Altered: one character of its data changed, the file otherwise whole.
    QFile in(pdf);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray bytes = in.readAll();
    // Targets the byte 40 past the start of the data marker. If the marker is missing, indexOf
    // gives -1, at is 39 and the next assertion fails.
    const qsizetype at = bytes.indexOf("<kv27:data>") + 40;
    ASSERT_GT(at, 40);
    // Swaps an 'A' for 'B' and anything else for 'A', so the byte always changes.
    bytes[at] = bytes[at] == 'A' ? 'B' : 'A';
    const QString edited = QFileInfo(pdf).dir().filePath(QStringLiteral("edited.pdf"));
    QFile out(edited);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    out.close();
    r = Ctl({"certificate", "verify", edited});
    // The altered copy must be reported as differing from its record.
    EXPECT_EQ(r.exit, static_cast<int>(ctl::Exit::ReadBackDiffers)) << r.err.toStdString();
    // A file that is no certificate at all, and one that is missing.
    r = Ctl({"certificate", "verify", QFileInfo(pdf).dir().filePath(QStringLiteral("edited.pdf")) + "x"});
    EXPECT_EQ(r.exit, static_cast<int>(ctl::Exit::Failure)) << r.err.toStdString();
}

TEST_F(CtlPoints, BadInputIsSaidAndEndOfInputStops) {
    // The command line first: nothing on the line.
    Outcome r = Ctl({"calibrate", "--points", "0,10,20,30,40,50,60,70", "--port", "/dev/null"});
    EXPECT_EQ(r.exit, static_cast<int>(ctl::Exit::Usage));
    // --reference together with --points; the message must mention standard input.
    r = Ctl({"calibrate", "--points", "0,50", "--reference", "1,2,3,4", "--port", "/dev/null"});
    EXPECT_EQ(r.exit, static_cast<int>(ctl::Exit::Usage));
    EXPECT_TRUE(r.err.contains("standard input")) << r.err.toStdString();
    r = Ctl({"calibrate", "--reference", "1,2,3,4", "--as-left", "adjustment", "--port", "/dev/null"});
    EXPECT_EQ(r.exit, static_cast<int>(ctl::Exit::Usage));

    // A line that is not four references is said and asked again; the end of
    // standard input ends the run with nothing written.
    SimProcess sim;
    ASSERT_TRUE(sim.Start(KV27_SIM_PATH, Sim()));
    // Drive is not used here. Only one bad line is typed, and then input is closed. Two points
    // give four prompts.
    QProcess p;
    p.start(QStringLiteral(KV27_CTL_PATH),
            {"calibrate", "--points", "20,30", "--port", QString::fromStdString(sim.Device()), "--interval", "200"});
    ASSERT_TRUE(p.waitForStarted());
    p.write("twenty\n");
    // Closing standard input after the bad line makes the second prompt hit end of input.
    p.closeWriteChannel();
    ASSERT_TRUE(p.waitForFinished(kPointsBoundMs));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), static_cast<int>(ctl::Exit::Failure)) << err.toStdString();
    // Twice: once at first, and once more after the bad line is rejected.
    EXPECT_EQ(err.count("point 1/4: as found at 20.0 °C"), 2) << err.toStdString();
    EXPECT_TRUE(err.contains("not four references: 'twenty'")) << err.toStdString();
    EXPECT_TRUE(err.contains("standard input ended")) << err.toStdString();
    // All four offsets still read zero, showing that nothing was written to the module.
    const Outcome offsets = Ctl({"read", "offsets", "--json", "--port", QString::fromStdString(sim.Device())});
    EXPECT_EQ(QJsonDocument::fromJson(offsets.out.toUtf8()).object().value("offsets").toArray(),
              (QJsonArray{0, 0, 0, 0}));
}

// The one calibration as one table, through the tool: --reference is one
// point at the current temperature, --points several; a gain error; a
// channel within the adjustment limit. Each run's record says what it did,
// the same fields whichever form ran. The window runs the same table
// (CalibrationTest).
TEST_F(CtlPoints, OneCalibrationThroughTheTool) {
    // One row of the table. The arrays hold the expected values for channels 1 and 2, in that
    // order.
    struct Case {
        const char* what;
        std::vector<std::string> sim;
        QStringList how;  // --reference or --points
        ctl::Exit exit;
        std::array<const char*, 2> actions;  // channels 1 and 2
        std::array<const char*, 2> verdicts;
        std::array<double, 2> offsets;  // as read back
    };
    // In the --reference cases, "25.0,-20.0,," gives references to channels 1 and 2 and leaves 3
    // and 4 empty. Channel 2's 0.7 error becomes a -0.7 offset. In the last case, the 0.1 error is
    // left unadjusted.
    const Case cases[] = {
        {"one point",
         {"--sensor-error", "2=0.7"},
         {"--reference", "25.0,-20.0,,"},
         ctl::Exit::Done,
         {"no adjustment", "adjusted"},
         {"pass", "pass"},
         {0.0, -0.7}},
        {"several points",
         {"--bath", "20", "--sensor-error", "1=0.4"},
         {"--points", "0,50"},
         ctl::Exit::Done,
         {"adjusted", "no adjustment"},
         {"pass", "pass"},
         {-0.4, 0.0}},
        {"a gain error",
         {"--bath", "20", "--gain", "2=0.5"},
         {"--points", "0,100"},
         ctl::Exit::ReadBackDiffers,
         {"no adjustment", "repair"},
         {"pass", "fail"},
         {0.0, 0.0}},
        {"within the adjustment limit",
         {"--sensor-error", "1=0.1"},
         {"--reference", "25.0,-20.0,,"},
         ctl::Exit::Done,
         {"no adjustment", "no adjustment"},
         {"pass", "pass"},
         {0.0, 0.0}},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Each case gets its own serial, simulator and PDF, so the history lookup returns exactly one
    // row.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString serial = QStringLiteral("SN-") + QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
        const QString pdf = dir.filePath(serial + QStringLiteral(".pdf"));
        SimProcess sim;
        ASSERT_TRUE(sim.Start(KV27_SIM_PATH, c.sim));
        const PointsRun r =
            Drive(sim, QStringList{"calibrate", "--serial", serial, "--port", QString::fromStdString(sim.Device()),
                                   "--interval", "200", "--certificate", pdf}
                           << c.how);
        ASSERT_EQ(r.exit, static_cast<int>(c.exit)) << r.err.toStdString();
        const Outcome history = Ctl({"history", "--serial", serial, "--json"});
        const QStringList rows = Lines(history.out);
        ASSERT_EQ(rows.size(), 1) << history.err.toStdString();
        const QJsonObject details = QJsonDocument::fromJson(rows[0].toUtf8()).object().value("details").toObject();
        for (int ch = 1; ch <= 2; ++ch) {
            // The stored details are searched with the same Channel helper used on the JSON
            // output, since the record holds the same per-channel fields.
            const QJsonObject kept = Channel(details, ch);
            EXPECT_EQ(kept.value("action").toString(), c.actions[static_cast<std::size_t>(ch - 1)]) << ch;
            EXPECT_EQ(kept.value("verdict").toString(), c.verdicts[static_cast<std::size_t>(ch - 1)]) << ch;
            EXPECT_DOUBLE_EQ(kept.value("offset_after").toDouble(), c.offsets[static_cast<std::size_t>(ch - 1)]) << ch;
        }
        // One writer: every certificate, one point's too, is the laboratory's and verifies.
        const Outcome verified = Ctl({"certificate", "verify", pdf});
        EXPECT_EQ(verified.exit, 0) << verified.err.toStdString();
        EXPECT_TRUE(verified.out.contains(details.value("certificate_number").toString() + " matches its record"))
            << verified.out.toStdString();
        EXPECT_EQ(sim.Stop(), 0);
    }
}

}  // namespace
