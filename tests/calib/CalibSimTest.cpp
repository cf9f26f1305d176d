// A whole calibration against the real kv27-sim, in real time: channel 2's
// sensor reads 0.7 °C high under noise; the window finds it, writes the
// offset that corrects it only when told, and certifies the result.
#include "EventLoop.h"
#include "SimProcess.h"
#include "calib/view/CalibWindow.h"
#include "line/Exchange.h"
#include "line/Line.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "protocol/Module1.h"
#include "protocol/RegisterMap.h"
#include "serial/QtSerialLibrary.h"
#include "serial/cComm.h"

#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using calib::Calibration;
using calib::CalibWindow;

// Port 4 reappears in the CSV row checked at the end, as COM4.
constexpr int kCom = 4;
constexpr int kBaud = 115200;
constexpr std::uint16_t kId = 4660;
// Polls faster than the default, a shorter window and a spread the noise
// (±0.1 °C) keeps within: thirty polls to a mean, in a few seconds.
constexpr int kPollMs = 200;
constexpr int kWindowS = 6;
constexpr double kSpreadC = 0.3;
constexpr int kStableWithinMs = 30'000;
// Channel 2 reads 0.7 high over a true -20.0, so a -7 tenth offset corrects it; the fixed noise
// seed makes every run see the same readings.
const std::vector<std::string> kSimArgs = {"--baud",         std::to_string(kBaud),
                                           "--id",           std::to_string(kId),
                                           "--temps",        "25.0,-20.0,12.3,0",
                                           "--sensor-error", "2=0.7",
                                           "--noise",        "0.1",
                                           "--noise-seed",   "5"};

// Returns an empty string when pdftotext does not finish within 30 s, including when it cannot
// start; callers assert that the text is not empty.
QString Text(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(30'000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The members are declared in the order they depend on each other: the simulator, the serial
// library over its device, the line over the library, and the window over the line.
struct CalibSim : ::testing::Test {
    SimProcess sim;
    std::unique_ptr<serial::QtSerialLibrary> lib;
    std::unique_ptr<line::Line> link;
    std::unique_ptr<CalibWindow> window;
    // sent is filled from the procedure's Sent signal; boxes collects the text of every message
    // box instead of showing one.
    std::vector<std::string> sent;  // every frame the calibration sent, as hex text
    std::vector<QString> boxes;

    void SetUp() override {
        ASSERT_TRUE(sim.Start(KV27_SIM_PATH, kSimArgs));
        lib = std::make_unique<serial::QtSerialLibrary>(
            serial::PortMap({{kCom, QString::fromStdString(sim.Device())}}, {}));
        link = std::make_unique<line::Line>(*lib);
        ASSERT_EQ(link->Open(kCom, kBaud, 0, 0), serial::cComm::Opened);
        // With the hook in place no dialog blocks the test; the success test expects boxes to stay
        // empty, and a failed save prints the last box.
        platform::SetMessageBoxHook(
            [this](const QString& text, platform::MsgIcon, const QString&) { boxes.push_back(text); });
        window = std::make_unique<CalibWindow>(*link, [] { return std::optional<std::uint8_t>(1); });
        calib::CalibSettings s = window->Procedure().Settings();
        s.pollMs = kPollMs;
        window->Procedure().SetSettings(s, calib::PointSettings{});
        // The window and spread are set through the window's own spin boxes, not through
        // SetSettings, so those controls are exercised as well.
        window->findChild<QSpinBox*>(QStringLiteral("calibWindowS"))->setValue(kWindowS);
        window->findChild<QDoubleSpinBox*>(QStringLiteral("calibSpread"))->setValue(kSpreadC);
        QObject::connect(&window->Procedure(), &Calibration::Sent,
                         [this](const Bytes& frame) { sent.push_back(kv27::GetHEXString(frame)); });
    }
    void TearDown() override {
        // The window is destroyed first, while the hooks still point into this fixture, so any box
        // it raises while closing still lands in boxes.
        window.reset();
        platform::SetMessageBoxHook(nullptr);
        platform::SetSaveFileHook(nullptr);
    }

    // channel is 1-based, matching the object names calibReference1 to calibReference4.
    void Type(int channel, const char* text) {
        window->findChild<QLineEdit*>(QStringLiteral("calibReference%1").arg(channel))
            ->setText(QString::fromUtf8(text));
    }
    QPushButton* Button(const char* name) { return window->findChild<QPushButton*>(QString::fromLatin1(name)); }
    bool Phase(Calibration::Phase phase, int ms) {
        return WaitUntil([&] { return window->Procedure().CurrentPhase() == phase; }, ms);
    }
    // Frames that change the module: a write of one register or of several.
    std::vector<std::string> Writes() const {
        std::vector<std::string> w;
        for (const auto& f : sent)
            if (f.substr(3, 2) == "06" || f.substr(3, 2) == "10") w.push_back(f);
        return w;
    }
};

TEST_F(CalibSim, LeavingMidwayWritesNothingAndGivesTheLineBack) {
    Type(2, "-20.0");
    window->show();
    // Showing the window is enough to start a calibration and take the line.
    EXPECT_TRUE(link->Exchange().Held());
    ASSERT_TRUE(WaitUntil([&] { return Button("calibCompute")->isEnabled(); }, kStableWithinMs));
    Button("calibCompute")->click();
    ASSERT_TRUE(Phase(Calibration::Phase::Computed, 5000));
    window->close();
    EXPECT_EQ(window->Procedure().CurrentPhase(), Calibration::Phase::Idle);
    EXPECT_FALSE(link->Exchange().Held());
    EXPECT_TRUE(Writes().empty());
    // More than ten frames prove the module was polled, so the empty Writes() above reflects a
    // choice not to write and not a silent line.
    EXPECT_GT(sent.size(), 10u);
}

TEST_F(CalibSim, CorrectsASensorThatReadsHighAndCertifiesIt) {
    Type(1, "25.0");
    Type(2, "-20.0");
    Type(4, "0.0");  // channel 3 left out
    window->findChild<QLineEdit*>(QStringLiteral("calibTechnician"))->setText(QStringLiteral("Zhang San"));
    window->findChild<QLineEdit*>(QStringLiteral("calibInstrument"))->setText(QStringLiteral("PT100 RT-9"));
    window->findChild<QLineEdit*>(QStringLiteral("calibInstrumentCertificate"))->setText(QStringLiteral("C-2026-117"));
    window->findChild<QLineEdit*>(QStringLiteral("calibAmbient"))->setText(QStringLiteral("23.5 C"));
    window->show();

    // As found: channel 2 about 0.7 high, the others right.
    ASSERT_TRUE(WaitUntil([&] { return Button("calibCompute")->isEnabled(); }, kStableWithinMs))
        << window->Status().toStdString();
    // Nothing can be written before the proposals are computed.
    EXPECT_FALSE(Button("calibWrite")->isEnabled());
    Button("calibCompute")->click();
    ASSERT_TRUE(Phase(Calibration::Phase::Computed, 5000));
    const calib::CalibrationRecord& found = window->Procedure().Record();
    // Under ±0.1 noise the mean error of channel 2 (index 1) is accepted anywhere within 0.45
    // tenths of 7.
    EXPECT_NEAR(*found.points.front().channels[1].asFound.ErrorTenths(), 7, 0.45);
    EXPECT_EQ(found.channels[1].adjustment.newOffsetTenths, -7);
    EXPECT_EQ(found.channels[0].adjustment.newOffsetTenths, 0);
    EXPECT_EQ(found.channels[3].adjustment.newOffsetTenths, 0);
    // Index 2 is channel 3, whose reference box was left empty.
    EXPECT_EQ(found.channels[2].adjustment.action, calib::Action::LeftOut);
    // Row 1 is channel 2; the proposal is shown in degrees, so -7 tenths appears as "-0.7".
    EXPECT_EQ(window->Cell(1, CalibWindow::kProposed), QStringLiteral("-0.7"));
    EXPECT_TRUE(Writes().empty()) << "nothing written before 写入";

    // Written once, all four, read back, stable again: as left within a tenth.
    ASSERT_TRUE(Button("calibWrite")->isEnabled());
    Button("calibWrite")->click();
    ASSERT_TRUE(Phase(Calibration::Phase::Done, kStableWithinMs)) << window->Status().toStdString();
    // One frame writes all four offsets, with -7 for channel 2; in the hex text each byte takes
    // three characters, so substr(45) skips the first fifteen bytes and keeps only the final two
    // bytes of the frame the protocol code builds for the same offsets.
    ASSERT_EQ(Writes(),
              std::vector<std::string>{
                  "01 10 01 F4 00 04 08 00 00 FF F9 00 00 00 00 " +
                  kv27::GetHEXString(kv27::RequestFrame(kv27::WriteAllOffsets(1, {0, -7, 0, 0}))).substr(45)});
    const calib::CalibrationRecord& r = window->Procedure().Record();
    const calib::PointChannel& ch2 = r.points.front().channels[1];
    EXPECT_EQ(r.moduleId, kId);
    EXPECT_EQ(r.channels[1].offsetAfterTenths, std::optional<std::int16_t>(-7));
    ASSERT_TRUE(ch2.asLeft.ErrorTenths().has_value());
    // The as-left error must be within one tenth, that is 0.1 °C, despite the noise.
    EXPECT_LE(std::abs(*ch2.asLeft.ErrorTenths()), 1.0);
    for (int ch : {0, 1, 3})
        EXPECT_EQ(r.channels[static_cast<std::size_t>(ch)].conclusion, calib::Conclusion::Pass) << ch;
    EXPECT_EQ(r.channels[2].conclusion, calib::Conclusion::LeftOut);
    // A channel left out does not keep the record from passing.
    EXPECT_TRUE(r.Passed());
    EXPECT_TRUE(boxes.empty());

    // The certificate: the laboratory's, one row per channel at its one
    // point, whose text holds the module, the references and the figures;
    // and the CSV row beside it.
    QTemporaryDir dir;
    QString suggested;
    // The suggested name is kept so its prefix can be checked apart from the path the hook
    // returns.
    platform::SetSaveFileHook([&](const QString&, const QString& s) {
        suggested = s;
        return dir.filePath(QFileInfo(s).fileName());
    });
    const QString pdf = window->SaveCertificate();
    ASSERT_FALSE(pdf.isEmpty()) << (boxes.empty() ? "" : boxes.back().toStdString());
    EXPECT_TRUE(QFileInfo(suggested).fileName().startsWith(QStringLiteral("kv27-calib-4660-")));
    const QString text = Text(pdf);
    ASSERT_FALSE(text.isEmpty()) << "pdftotext";
    // The text must hold the module ID, the labels, both references, the as-found and as-left
    // means of channel 2 as MeanDegrees formats them, the proposed offset, the verdict and the
    // record's SHA-256 seal.
    for (const QString& piece :
         {QStringLiteral("4660"), QStringLiteral("Module ID"), QStringLiteral("证书编号"), QStringLiteral("-20.0"),
          QStringLiteral("25.0"), QStringLiteral("Zhang San"), QStringLiteral("C-2026-117"),
          calib::MeanDegrees(*ch2.asFound.meanTenths), calib::MeanDegrees(*ch2.asLeft.meanTenths),
          QStringLiteral("-0.7"), QStringLiteral("Pass"), r.sha256})
        EXPECT_TRUE(text.contains(piece)) << piece.toStdString() << "\n" << text.toStdString();
    // The CSV is written beside the PDF under the same base name.
    QFile csv(QFileInfo(pdf).dir().filePath(QFileInfo(pdf).completeBaseName() + QStringLiteral(".csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(csv.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    // The row starts with the module ID, station 1, the port from kCom, the baud rate and the line
    // settings.
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("4660,1,COM4,115200,8-N-1,")));

    window->close();
    EXPECT_FALSE(link->Exchange().Held());
}

}  // namespace
