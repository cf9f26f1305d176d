// kv27-ctl calibrate as a script runs it: the real program against the real
// kv27-sim on a pseudo-terminal, its certificate read back.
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

// kv27-ctl calibrate: the window's procedure from the command line, its rules
// from the console's settings file. A short window and a fast pace keep it to
// seconds while still averaging 25 readings a phase.
class CtlCalibrate : public CtlSim {
protected:
    static constexpr std::uint16_t kId = 4660;
    // Polls 200 ms apart over a 5 s window: enough readings that the noise
    // (±0.1 °C, each reading on its own) averages out of a tenth.
    const QStringList kPace = {QStringLiteral("--interval"), QStringLiteral("200")};

    void SetUp() override {
        const QString dir = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/kv27-console");
        ASSERT_TRUE(QDir().mkpath(dir));
        ini_ = dir + QStringLiteral("/kv27-console.ini");
        QFile file(ini_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            "[Calibration]\nWindowSeconds=5\nSpreadTenths=3\nTechnician=Zhang San\nInstrument=PT100 RT-9\n"
            "InstrumentCertificate=C-2026-117\nAmbient=23.5 C\n");
    }
    static std::vector<std::string> Sim(const char* sensorError, bool stuck = false) {
        std::vector<std::string> args = {"--id",           std::to_string(kId), "--temps", "25.0,-20.0,12.3,0",
                                         "--sensor-error", sensorError,         "--noise", "0.1"};
        if (stuck) args.push_back("--stuck-offsets");
        return args;
    }
    QJsonArray Offsets(const QString& device) {
        const Outcome r = Ctl({"read", "offsets", "--json", "--port", device});
        return QJsonDocument::fromJson(r.out.toUtf8()).object().value("offsets").toArray();
    }

    QString ini_;
};

QString PdfText(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(kRunBoundMs)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST_F(CtlCalibrate, CorrectsASensorThatReadsHighAndCertifiesIt) {
    ASSERT_NO_FATAL_FAILURE(StartSim(Sim("2=0.7")));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pdf = dir.filePath(QStringLiteral("cert.pdf"));
    const Outcome r = Ctl(On(QStringList{"calibrate", "--reference", "25.0,-20.0,,0", "--certificate", pdf,
                                         "--instrument-certificate", "C-2027-001", "--json"}
                             << kPace));
    ASSERT_EQ(r.exit, 0) << r.err.toStdString();
    // Progress went to standard error; standard output holds the one result.
    EXPECT_TRUE(r.err.contains("as found: CH1 ")) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("as left: ")) << r.err.toStdString();
    ASSERT_EQ(Lines(r.out).size(), 1) << r.out.toStdString();
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
    EXPECT_EQ(o.value("id").toInt(), kId);
    EXPECT_EQ(o.value("result").toString(), "pass");
    EXPECT_EQ(o.value("window_s").toInt(), 5) << "the console's settings";
    const QJsonArray channels = o.value("channels").toArray();
    ASSERT_EQ(channels.size(), 4);
    const QJsonObject ch2 = channels[1].toObject();
    EXPECT_DOUBLE_EQ(ch2.value("reference").toDouble(), -20.0);
    EXPECT_NEAR(ch2.value("found_error").toDouble(), 0.7, 0.05);
    EXPECT_DOUBLE_EQ(ch2.value("offset_before").toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(ch2.value("offset_after").toDouble(), -0.7);
    EXPECT_LE(std::abs(ch2.value("as_left").toDouble() - -20.0), 0.1);
    for (int ch : {0, 1, 3}) EXPECT_EQ(channels[ch].toObject().value("result").toString(), "pass") << ch;
    EXPECT_EQ(channels[2].toObject().value("result").toString(), "left out");
    EXPECT_TRUE(channels[2].toObject().value("as_found").isNull());
    EXPECT_EQ(Offsets(device_), (QJsonArray{0, -0.7, 0, 0}));

    // The certificate: the module, the references, as found and as left, the
    // remembered texts but the one given on the command line.
    const QString text = PdfText(pdf);
    ASSERT_FALSE(text.isEmpty()) << "pdftotext";
    const auto degrees = [](double v) { return QString::number(v, 'f', 2); };
    for (const QString& piece :
         {QStringLiteral("4660"), QStringLiteral("Module ID"), QStringLiteral("25.0"), QStringLiteral("-20.0"),
          degrees(ch2.value("as_found").toDouble()), degrees(ch2.value("as_left").toDouble()), QStringLiteral("-0.7"),
          QStringLiteral("Zhang San"), QStringLiteral("C-2027-001"), device_, QStringLiteral("Pass")})
        EXPECT_TRUE(text.contains(piece)) << piece.toStdString() << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains("C-2026-117"));
    QFile csv(dir.filePath(QStringLiteral("cert.csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QStringList rows = Lines(QString::fromUtf8(csv.readAll()));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[0].startsWith("module_id,station,port,")) << rows[0].toStdString();
    EXPECT_TRUE(rows[1].startsWith(QStringLiteral("4660,1,%1,9600,8-N-1,").arg(device_))) << rows[1].toStdString();
    EXPECT_TRUE(rows[1].contains(",C-2027-001,")) << rows[1].toStdString();
    // An option overrides for this run only: the console keeps its texts.
    QFile settings(ini_);
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QString kept = QString::fromUtf8(settings.readAll());
    EXPECT_TRUE(kept.contains("C-2026-117")) << kept.toStdString();
    EXPECT_FALSE(kept.contains("C-2027-001")) << kept.toStdString();

    // Its record: per channel, and the certificate by its number and file.
    const Outcome history = Ctl({"history", "--kind", "calibration", "--json"});
    ASSERT_EQ(Lines(history.out).size(), 1) << history.out.toStdString() << history.err.toStdString();
    const QJsonObject record = QJsonDocument::fromJson(history.out.toUtf8()).object();
    EXPECT_EQ(record.value("result").toString(), "ok");
    EXPECT_EQ(record.value("id").toInt(), kId);
    const QJsonObject details = record.value("details").toObject();
    EXPECT_TRUE(details.value("certificate").toString().startsWith("kv27-calib-4660-"))
        << details.value("certificate").toString().toStdString();
    EXPECT_EQ(details.value("certificate_file").toString(), QFileInfo(pdf).absoluteFilePath());
    const QJsonArray kept2 = details.value("channels").toArray();
    ASSERT_EQ(kept2.size(), 3) << "channel 3 left out";
    EXPECT_EQ(kept2[1].toObject().value("channel").toInt(), 2);
    EXPECT_DOUBLE_EQ(kept2[1].toObject().value("reference").toDouble(), -20.0);
    EXPECT_DOUBLE_EQ(kept2[1].toObject().value("offset_after").toDouble(), -0.7);
    EXPECT_EQ(kept2[1].toObject().value("verdict").toString(), "pass");
    EXPECT_EQ(record.value("values_after").toObject().value("offsets").toArray().at(1).toDouble(), -0.7);
}

// A module that keeps its offsets fails (exit 7, certificate and all); an
// offset beyond the register is refused and nothing at all is written.
TEST_F(CtlCalibrate, AFailedChannelIsExitSevenAndARefusedProposalWritesNothing) {
    struct Case {
        const char* what;
        std::vector<std::string> sim;
        ctl::Exit exit;
        const char* says;    // on standard error
        const char* result;  // CH2's result in the table
        QJsonArray offsets;  // read back afterwards
        bool certificate;    // the PDF exists afterwards
    };
    const Case cases[] = {
        {"stuck offsets", Sim("2=0.7", true), ctl::Exit::ReadBackDiffers, "differ", "fail", {0, 0, 0, 0}, true},
        {"a sensor 15 degrees off",
         Sim("2=15"),
         ctl::Exit::Failure,
         "CH2: the proposed offset of -15.0 °C is refused",
         "refused",
         {0, 0, 0, 0},
         false},
    };
    // Both at once: each waits seconds for stable readings.
    std::vector<std::unique_ptr<SimProcess>> sims;
    std::vector<std::unique_ptr<QProcess>> runs;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case& c : cases) {
        sims.push_back(std::make_unique<SimProcess>());
        ASSERT_TRUE(sims.back()->Start(KV27_SIM_PATH, c.sim)) << c.what;
        runs.push_back(std::make_unique<QProcess>());
        runs.back()->start(QStringLiteral(KV27_CTL_PATH),
                           QStringList{"calibrate", "--reference", "25.0,-20.0,,", "--port",
                                       QString::fromStdString(sims.back()->Device()), "--certificate",
                                       dir.filePath(QString::fromLatin1(c.what) + ".pdf")}
                               << kPace);
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        QProcess& p = *runs[i];
        ASSERT_TRUE(p.waitForFinished(kRunBoundMs)) << "still running";
        EXPECT_EQ(p.exitCode(), static_cast<int>(c.exit));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.says))) << err.toStdString();
        const QStringList ch2 = Lines(out).filter(QRegularExpression(QStringLiteral("^CH2 ")));
        ASSERT_EQ(ch2.size(), 1) << out.toStdString();
        EXPECT_TRUE(ch2[0].endsWith(QString::fromLatin1(c.result))) << ch2[0].toStdString();
        EXPECT_EQ(Offsets(QString::fromStdString(sims[i]->Device())), c.offsets);
        EXPECT_EQ(QFile::exists(dir.filePath(QString::fromLatin1(c.what) + ".pdf")), c.certificate);
    }
}

// Readings that scatter more than the spread allows: every waiting line
// shows the spread against the limit, and after three windows the tool says
// which channel keeps waiting and the setting that would let it settle.
// Interrupted then, nothing is written.
TEST_F(CtlCalibrate, AChannelThatNeverSettlesIsNamedWithWhatWouldHelp) {
    QFile ini(ini_);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Calibration]\nWindowSeconds=5\nSpreadTenths=1\n");
    ini.close();
    ASSERT_NO_FATAL_FAILURE(StartSim(Sim("2=0.7")));  // readings scatter over 0.2 °C
    QProcess p;
    p.start(QStringLiteral(KV27_CTL_PATH), On({"calibrate", "--reference", "25.0,-20.0,,0"}) << kPace);
    ASSERT_TRUE(p.waitForStarted(kRunBoundMs));
    QString err;
    const QString stuck = QStringLiteral(
                              "kv27-ctl: CH2 has not settled in 3 stability windows (5 s each): its spread "
                              "reached 0.20 °C, above the limit of 0.10 °C. Allow a larger spread (at "
                              "least 0.20 °C), or wait for a steadier temperature (SpreadTenths=2 under "
                              "[Calibration] in %1)")
                              .arg(ini_);
    QElapsedTimer waited;
    waited.start();
    while (!err.contains(stuck) && p.state() == QProcess::Running && waited.elapsed() < kRunBoundMs) {
        p.waitForReadyRead(1000);
        err += QString::fromUtf8(p.readAllStandardError());
    }
    EXPECT_TRUE(err.contains(stuck)) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("CH2 -19.")) &&
                err.contains(QStringLiteral(" waiting (spread 0.20 > 0.10)")))
        << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("CH3 has not settled"))) << "a channel left out is not judged";
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(kRunBoundMs));
    err += QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), static_cast<int>(ctl::Exit::Failure));
    EXPECT_TRUE(err.contains(QStringLiteral("interrupted: nothing written"))) << err.toStdString();
    EXPECT_EQ(Offsets(device_), (QJsonArray{0, 0, 0, 0}));
}

// --timeout is the module's time to begin an answer for every request the
// tool makes, the calibration's polls among them: a module slower than it is
// silent, one within it answers.
TEST_F(CtlCalibrate, TheTimeoutReachesTheCalibrationsPolls) {
    std::vector<std::string> slow = Sim("2=0.7");
    slow.insert(slow.end(), {"--reply-delay", "300"});
    ASSERT_NO_FATAL_FAILURE(StartSim(slow));
    const QStringList pace = {QStringLiteral("--interval"), QStringLiteral("1000")};
    const Outcome impatient = Ctl(On({"calibrate", "--reference", "25.0,-20.0,,0", "--timeout", "100"}) << pace);
    EXPECT_EQ(impatient.exit, static_cast<int>(ctl::Exit::NoAnswer)) << impatient.err.toStdString();

    QProcess p;
    p.start(QStringLiteral(KV27_CTL_PATH), On({"calibrate", "--reference", "25.0,-20.0,,0"}) << pace);
    ASSERT_TRUE(p.waitForStarted(kRunBoundMs));
    QString err;
    QElapsedTimer waited;
    waited.start();
    while (!err.contains(QStringLiteral("as found: CH1 ")) && p.state() == QProcess::Running &&
           waited.elapsed() < kRunBoundMs) {
        p.waitForReadyRead(1000);
        err += QString::fromUtf8(p.readAllStandardError());
    }
    EXPECT_TRUE(err.contains(QStringLiteral("as found: CH1 ")))
        << "the default 500 ms waits for it: " << err.toStdString();
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(kRunBoundMs));
}

// Refused before the port is touched: a bad reference, and a certificate
// that could not be written after the whole calibration.
TEST_F(CtlCalibrate, ABadReferenceOrCertificateFolderIsSaidBeforeThePort) {
    ASSERT_NO_FATAL_FAILURE(StartSim({}));
    Outcome r = Ctl(On({"calibrate", "--reference", "25.05,,,"}));
    EXPECT_EQ(r.exit, static_cast<int>(ctl::Exit::Usage));
    EXPECT_EQ(Lines(r.err).size(), 1) << r.err.toStdString();
    r = Ctl(On({"calibrate", "--reference", "25.0,,,", "--certificate", "/kv27-no-such-folder/cert.pdf"}));
    EXPECT_EQ(r.exit, static_cast<int>(ctl::Exit::Failure));
    EXPECT_TRUE(r.err.contains("no such folder")) << r.err.toStdString();
    // Qt's own warnings aside (a session without XDG_RUNTIME_DIR), one line.
    EXPECT_EQ(Lines(r.err).filter(QRegularExpression(QStringLiteral("^kv27-ctl: "))).size(), 1) << r.err.toStdString();
}

}  // namespace
