// The window's calibration at three points against the real kv27-sim, in
// real time: the test moves the simulator's bath at each prompt and types
// the references; channel 2's gain error is found and called repair.
#include "EventLoop.h"
#include "SimProcess.h"
#include "calib/Stored.h"
#include "calib/view/CalibWindow.h"
#include "line/Exchange.h"
#include "line/Line.h"
#include "platform/FileDialog.h"
#include "serial/QtSerialLibrary.h"
#include "serial/cComm.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using calib::CalibWindow;
using Phase = calib::Calibration::Phase;

// Each test file uses its own COM number and baud; the number is mapped below to the simulator's
// device, so the window sees an ordinary port.
constexpr int kCom = 5;
constexpr int kBaud = 115200;
constexpr int kPollMs = 200;
constexpr int kVisitWithinMs = 30'000;
// Channel 1 reads 0.4 high, so its offset afterwards is checked at -4 tenths; channel 2 carries a
// gain error, which the record must call Repair and Fail; the simulator reports module ID 4660,
// which the certificate's file name carries.
const std::vector<std::string> kSimArgs = {"--baud", std::to_string(kBaud), "--id",  "4660",   "--bath",
                                           "20",     "--sensor-error",      "1=0.4", "--gain", "2=0.5"};

// Three points are typed, yet six visits are made; the sixth prompt names 100.0, the last point in
// the list.
TEST(CalibWindowSim, ThreePointsWithAGainError) {
    SimProcess sim;
    ASSERT_TRUE(sim.Start(KV27_SIM_PATH, kSimArgs));
    serial::QtSerialLibrary lib(serial::PortMap({{kCom, QString::fromStdString(sim.Device())}}, {}));
    line::Line link(lib);
    ASSERT_EQ(link.Open(kCom, kBaud, 0, 0), serial::cComm::Opened);
    // The address source always gives station 1, the station that Restart calibrates.
    CalibWindow window(link, [] { return std::optional<std::uint8_t>(1); });
    // The settings' window at its shortest, polls faster: five seconds a visit.
    calib::CalibSettings s = window.Procedure().Settings();
    s.pollMs = kPollMs;
    s.stability.windowMs = calib::kMinWindowS * 1000;
    // The settings are both saved and handed to the procedure, so the stored settings and the
    // running procedure both use the shorter poll and window.
    calib::SaveSettings(s);
    window.Procedure().SetSettings(s, {});
    window.findChild<QLineEdit*>(QStringLiteral("pointsList"))->setText(QStringLiteral("0,50,100"));
    window.show();
    window.findChild<QPushButton*>(QStringLiteral("calibRestart"))->click();
    // Once a calibration is running, the exchange is held for it; the test checks that closing the
    // window releases it.
    EXPECT_TRUE(link.Exchange().Held());

    QStringList prompts;
    for (int visit = 1; visit <= 6; ++visit) {
        // Each visit waits until the procedure asks for references; on a timeout the window's
        // status is printed to show where it stopped.
        ASSERT_TRUE(WaitUntil([&] { return window.Procedure().CurrentPhase() == Phase::Asking; }, kVisitWithinMs))
            << window.Status().toStdString();
        prompts << window.Prompt();
        const std::string point = calib::Degrees(window.Procedure().VisitPoint()).toStdString();
        // The point's text goes to the simulator as a line, and the simulator confirms with "bath
        // " and that same text before the references are typed.
        ASSERT_TRUE(sim.WriteLine(point));
        ASSERT_EQ(sim.ReadLine(5000), "bath " + point);
        // Channels 1 to 3 all get the visited point as their reference, so each of them is judged
        // at every point.
        for (int ch = 1; ch <= 3; ++ch)
            window.findChild<QLineEdit*>(QStringLiteral("calibReference%1").arg(ch))
                ->setText(QString::fromStdString(point));
        window.findChild<QPushButton*>(QStringLiteral("calibTake"))->click();
        // Take switches to Settling at once, before any new reading, so the next visit's wait
        // starts from there.
        ASSERT_EQ(window.Procedure().CurrentPhase(), Phase::Settling);
    }
    ASSERT_TRUE(WaitUntil([&] { return window.Procedure().CurrentPhase() == Phase::Done; }, kVisitWithinMs));
    // The prompts name each visit; the English texts are the certificate's business.
    ASSERT_EQ(prompts.size(), 6);
    EXPECT_TRUE(prompts[0].contains(QStringLiteral("1/6"))) << prompts[0].toStdString();
    EXPECT_TRUE(prompts[5].contains(QStringLiteral("6/6"))) << prompts[5].toStdString();
    EXPECT_TRUE(prompts[5].contains(QStringLiteral("100.0"))) << prompts[5].toStdString();

    const calib::CalibrationRecord& r = window.Procedure().Record();
    EXPECT_EQ(r.moduleId, 4660);
    EXPECT_EQ(r.channels[0].adjustment.action, calib::Action::Adjust);
    EXPECT_EQ(r.channels[0].offsetAfterTenths, std::optional<std::int16_t>(-4));
    EXPECT_EQ(r.channels[1].adjustment.action, calib::Action::Repair);
    EXPECT_EQ(r.channels[2].adjustment.action, calib::Action::NoAdjustment);
    EXPECT_EQ(r.channels[0].conclusion, calib::Conclusion::Pass);
    EXPECT_EQ(r.channels[1].conclusion, calib::Conclusion::Fail);
    // The results: every point, the actions in words, the budget.
    const QString results = window.Results();
    // MultilineOption lets ^ match at the start of each line, so each "100.0 | " row counts: three
    // in the results and three in the budget.
    const QRegularExpression at100(QStringLiteral("^100.0 \\| "), QRegularExpression::MultilineOption);
    EXPECT_EQ(results.count(at100), 3 + 3) << results.toStdString();  // results and budget
    EXPECT_TRUE(results.contains(calib::ActionText(calib::Action::Repair))) << results.toStdString();
    EXPECT_TRUE(results.contains(calib::ActionText(calib::Action::NoAdjustment))) << results.toStdString();
    EXPECT_TRUE(results.contains(QStringLiteral("0.029"))) << "the resolution's part";

    // The certificate from the window: two pages, sealed.
    QTemporaryDir dir;
    // The hook takes the place of the save dialog and returns the suggested file name inside the
    // temporary folder.
    platform::SetSaveFileHook(
        [&](const QString&, const QString& suggested) { return dir.filePath(QFileInfo(suggested).fileName()); });
    const QString pdf = window.SaveCertificate();
    // The hook captures dir by reference, so it is cleared before any assertion can leave the test
    // early.
    platform::SetSaveFileHook(nullptr);
    ASSERT_FALSE(pdf.isEmpty());
    // 4660 in the name is the module ID given to the simulator with --id.
    EXPECT_TRUE(QFileInfo(pdf).fileName().startsWith(QStringLiteral("KV27-4660-")));
    QProcess p;
    // "-layout" keeps the page text in columns, and "-" sends the text to standard output, which
    // is read below.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(30'000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("Page 2 of 2"))) << text.toStdString();

    window.close();
    // Closing the window ends the calibration and gives the line back.
    EXPECT_FALSE(link.Exchange().Held());
}

}  // namespace
