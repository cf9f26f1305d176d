// Auto-find from the main window on the scripted line library under manual
// time: the monitor lines, the selections it leaves, the keys that reach the
// hidden button, and the engine's release.
#include "TestConsole.h"
#include "console/ControlNames.h"
#include "MessageRecorder.h"
#include "ModuleLibrary.h"
#include "QtPrinters.h"
#include "console/Commands.h"
#include "console/ReplyDecoder.h"
#include "console/frmMain.h"
#include "detect/cAutoComm.h"
#include "platform/ManualTime.h"
#include "platform/SettingsStore.h"
#include "platform/Timer.h"
#include "serial/cComm.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

namespace names = console::names;

using platform::ManualTime;

namespace {

// The eleven rates in the order detection tries them on each port; the expected monitor text is
// built from this list.
const char* const kRates[] = {"300",   "600",   "1200",  "2400",  "4800",  "9600",
                              "19200", "38400", "56000", "57600", "115200"};
// Bounds RunDetection to 6000 steps of 10 ms of manual time.
constexpr std::uint32_t kWholeRunMs = 60000;
// The two lines detection writes to the monitor before its first try.
const QString kStartText = QStringLiteral("本软件不支持43000波特率\n自动查找功能只能接一个设备\n");

// Manual time is enabled at 0 before the window is built, so the window's timers fire only when a
// test advances time; ports 1 to 4 exist and the module sits on COM3 at 115200.
class AutoFindWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ManualTime::enable(0);
        lib.present = {1, 2, 3, 4};
        lib.modulePort = 3;
        lib.moduleBaud = 115200;
        w = std::make_unique<TestConsole>(&lib);
    }
    void TearDown() override {
        w.reset();
        ManualTime::disable();
    }
    const console::Controls& ui() { return w->Ui(); }
    // Command1 is the auto-find button, and its enabled state marks when detection is over.
    QPushButton* autoFind() { return ui().Button(names::Command1); }
    // Runs detection until the button is back, or for a whole silent run.
    void RunDetection() {
        // Advances in 10 ms steps so timer ticks fire in order, and stops at the first step that
        // re-enables the button; a detection that never ends stops after kWholeRunMs, so the test
        // fails instead of looping forever.
        for (std::uint32_t t = 0; t < kWholeRunMs && !autoFind()->isEnabled(); t += 10) ManualTime::advance(10);
    }
    // findText gives -1 for text that is not listed, and setting that index clears the selection.
    void OpenPort(const char* entry, const char* rate) {
        ui().List(names::ComboPort)->setCurrentIndex(ui().List(names::ComboPort)->findText(entry));
        ui().List(names::Combt)->setCurrentIndex(ui().List(names::Combt)->findText(rate));
        ui().Button(names::cmdOpenPort)->click();
    }

    ModuleLibrary lib;
    // Records message boxes; detection is expected to raise none.
    MessageRecorder boxes;
    std::unique_ptr<TestConsole> w;
};

TEST_F(AutoFindWindow, TheFirstAnswerEndsDetectionAndSelectsItsPortAndRate) {
    ASSERT_EQ(ui().List(names::ComboPort)->currentText(), "COM1");
    ASSERT_EQ(ui().List(names::Combt)->currentText(), "300");
    autoFind()->click();
    EXPECT_FALSE(autoFind()->isEnabled());
    EXPECT_EQ(w->CmdType(), console::cmd::kDetecting);
    RunDetection();

    QString expected = kStartText;
    // COM1 and COM2 time out at every rate, and COM3 times out at every rate up to 57600.
    for (int port : {1, 2, 3}) {
        for (const char* rate : kRates) {
            expected += QStringLiteral("开始检测: COM-%1, 波特率 = %2\n").arg(port).arg(rate);
            // The try that gets an answer keeps its start line but has no timeout line; the
            // received frame and the success line take its place.
            if (port == 3 && QString(rate) == "115200") break;
            expected += QStringLiteral("完成检测: COM-%1, 波特率 = %2, 通讯超时\n").arg(port).arg(rate);
        }
    }
    expected += "收到: \n    00 83 02 91 31\n";
    expected += "完成检测: COM-3, 波特率 = 115200, 通讯正常\n";
    expected += "检测完成!\n";
    EXPECT_EQ(w->MonitorText(), expected);

    EXPECT_EQ(ui().List(names::ComboPort)->currentText(), "COM3");
    EXPECT_EQ(ui().List(names::Combt)->currentText(), "115200");
    EXPECT_TRUE(autoFind()->isEnabled());
    // Detection only selects the port; opening it is left to the user.
    EXPECT_FALSE(w->Comm().PortOpen()) << "the user opens the port";
    // COM4 is never tried because the first answer ends detection.
    EXPECT_TRUE(lib.Written(4).empty());
    EXPECT_EQ(w->AutoComm(), nullptr);
    EXPECT_TRUE(boxes.boxes.empty());
}

// A read clicked while detection runs (the buttons are disabled, but a click
// already queued, or a test, reaches the handler) must neither send on the
// port and rate the engine holds, nor take the engine's answer for its own,
// nor stop the timer the engine runs on.
TEST_F(AutoFindWindow, ClicksDuringDetectionSendNothingAndDetectionStillEnds) {
    ui().Text(names::Slaveaddr)->setText("1");
    autoFind()->click();
    ManualTime::advance(1000);  // a try is under way on COM1
    for (int i = 0; i < 2; ++i) {
        // Emitting clicked gets past the disabled button and reaches the handler, as a click that
        // was already queued would.
        emit ui().Button(names::Command8)->clicked();
        ManualTime::advance(100);
    }
    RunDetection();
    EXPECT_TRUE(w->MonitorText().endsWith("检测完成!\n"));
    EXPECT_TRUE(autoFind()->isEnabled());
    EXPECT_EQ(ui().Text(names::CH1)->text(), " ") << "the probe's answer is no temperature";
    // Each frame written on any port is the probe, so the read request never went out.
    for (int port : {1, 2, 3})
        for (const Bytes& frame : lib.Written(port))
            EXPECT_EQ(HexOf(frame), "00 03 00 00 00 05 84 18") << "COM" << port;
    EXPECT_FALSE(w->MonitorText().contains("发送")) << "the click sent nothing";
}

TEST_F(AutoFindWindow, DetectionHoldsThePanelAndEveryButtonThatSends) {
    // Starting from COM2 lets the later open show that the selection moved to COM3.
    ui().List(names::ComboPort)->setCurrentIndex(1);
    autoFind()->click();
    ManualTime::advance(500);
    for (const console::ButtonSpec& entry : console::CommandButtons())
        EXPECT_FALSE(ui().Button(entry.button)->isEnabled()) << entry.button;
    for (const char* name : {names::ComboPort, names::Combt, names::StopBit, names::Parity, names::cmdOpenPort,
                             names::cmdClosePort, names::Command1})
        EXPECT_FALSE(ui().Get(name)->isEnabled()) << name;
    // CLR is the one button left enabled during detection.
    EXPECT_TRUE(ui().Button(names::Command23)->isEnabled()) << "CLR sends nothing";
    RunDetection();
    for (const console::ButtonSpec& entry : console::CommandButtons())
        EXPECT_TRUE(ui().Button(entry.button)->isEnabled()) << entry.button;
    for (const char* name :
         {names::ComboPort, names::Combt, names::StopBit, names::Parity, names::cmdOpenPort, names::Command1})
        EXPECT_TRUE(ui().Get(name)->isEnabled()) << name;
    // Close stays disabled because detection leaves no port open.
    EXPECT_FALSE(ui().Button(names::cmdClosePort)->isEnabled()) << "the port stays closed";
    ui().Button(names::cmdOpenPort)->click();
    EXPECT_TRUE(w->Comm().PortOpen());
    EXPECT_EQ(w->Comm().Settings().PortNo, 3) << "the port found";
}

// The adapter returns the probe's own bytes; detection must not log these as received or count
// them as a module.
TEST_F(AutoFindWindow, AnEchoOfTheProbeIsNoModule) {
    lib.modulePort = 2;  // an adapter on COM2 that hands back every probe
    lib.moduleBaud = 300;
    lib.answer = Hex("00 03 00 00 00 05 84 18");
    autoFind()->click();
    RunDetection();
    EXPECT_FALSE(w->MonitorText().contains("收到"));
    EXPECT_FALSE(w->MonitorText().contains("通讯正常"));
    EXPECT_EQ(ui().List(names::ComboPort)->currentText(), "COM1") << "nothing selected";
}

TEST_F(AutoFindWindow, WithTimesShownEveryDetectionLineCarriesItsTime) {
    // The setting is read when the window is built, so the window is rebuilt after it is saved.
    platform::SettingsStore::SaveSetting("kv27-console", "Config", "MonitorTimes", "1");
    w.reset();
    w = std::make_unique<TestConsole>(&lib);
    autoFind()->click();
    RunDetection();
    const QStringList lines = w->MonitorText().split('\n');
    static const QRegularExpression stamped(
        QStringLiteral("^\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d (开始检测|完成检测|收到|检测完成)"));
    int records = 0;
    for (const QString& line : lines) {
        // The received frame's own line has neither word, so it is not checked against the stamp.
        const bool record = line.contains("检测") || line.contains("收到");
        if (record) {
            EXPECT_TRUE(stamped.match(line).hasMatch()) << line.toStdString();
        }
        // The bool adds 0 or 1.
        records += record;
    }
    EXPECT_GT(records, 3);
    EXPECT_TRUE(w->MonitorText().startsWith(kStartText)) << "the start text carries no time";
    EXPECT_TRUE(w->MonitorText().contains("\n    00 83 02 91 31\n")) << "the received frame's own line stays as it was";
}

TEST_F(AutoFindWindow, StartingBlanksTheFieldsTheModuleWouldFill) {
    // Any index other than 0 works here, since starting detection must reset it to 0.
    ui().List(names::bt)->setCurrentIndex(3);
    autoFind()->click();
    for (const char* box : {names::CH1, names::just1, names::fhGPRSaddr}) EXPECT_EQ(ui().Text(box)->text(), " ") << box;
    EXPECT_EQ(ui().List(names::bt)->currentIndex(), 0);
    ASSERT_NE(w->AutoComm(), nullptr);
    // Right after the click, before time moves, the engine is waiting to make its next try.
    EXPECT_EQ(w->AutoComm()->DetectState(), detect::cAutoComm::NextTry);
}

TEST_F(AutoFindWindow, WithoutAModuleEveryPortIsTriedAndTheSelectionsStay) {
    lib.modulePort = 0;
    autoFind()->click();
    RunDetection();
    const QString text = w->MonitorText();
    // 4 * 11 covers ports 1 to 4 at every rate, and 12 covers COM5 to COM16, which each log one
    // timeout at 300 because they do not open.
    EXPECT_EQ(text.count("通讯超时"), 4 * 11 + 12) << "four ports at every rate, twelve that do not open";
    EXPECT_EQ(text.count("通讯正常"), 0);
    EXPECT_TRUE(text.endsWith("完成检测: COM-16, 波特率 = 300, 通讯超时\n检测完成!\n"));
    EXPECT_EQ(ui().List(names::ComboPort)->currentText(), "COM1");
    EXPECT_EQ(ui().List(names::Combt)->currentText(), "300");
    EXPECT_TRUE(autoFind()->isEnabled());
}

TEST_F(AutoFindWindow, TheEngineIsDeletedOnlyAfterTheTickThatEndedIt) {
    autoFind()->click();
    QPointer<detect::cAutoComm> engine = w->AutoComm();
    ASSERT_TRUE(engine);
    RunDetection();
    ASSERT_TRUE(autoFind()->isEnabled());
    EXPECT_EQ(w->AutoComm(), nullptr);
    // The engine outlives the tick that ended it, and its pointer is only cleared once deferred
    // deletes are delivered.
    EXPECT_TRUE(engine) << "deletion is deferred past the tick that raised AllOK";
    // Delivering the posted DeferredDelete events runs the pending deleteLater, after which the
    // QPointer reads null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(engine);
}

TEST_F(AutoFindWindow, AfterDetectionTheFoundPortAnswersTheWindowsOwnRequests) {
    // A rate other than the default, so the rate that was found and then opened can be told apart.
    lib.moduleBaud = 2400;
    autoFind()->click();
    RunDetection();
    // With the module gone, COM3 answers only with the frame pushed by hand below.
    lib.modulePort = 0;
    ui().Button(names::cmdOpenPort)->click();
    ASSERT_TRUE(w->Comm().PortOpen());
    EXPECT_EQ(w->Comm().Settings().PortNo, 3);
    ui().Text(names::Slaveaddr)->setText("1");
    ui().Button(names::Command8)->click();
    EXPECT_EQ(HexOf(lib.Written(3).back()), "01 03 00 28 00 01 04 02");
    // The data bytes 00 FA are 250, and CH1 shows them as 25 once the 1000 ms advance lets the
    // reply be read.
    lib.Push(3, Hex("01 03 02 00 FA 38 07"));
    ManualTime::advance(1000);
    EXPECT_EQ(ui().Text(names::CH1)->text(), "25");
    EXPECT_TRUE(w->Comm().PortOpen()) << "the finished engine no longer reacts to the reply timer";
    EXPECT_TRUE(w->MonitorText().endsWith("接收: \n01 03 02 00 FA 38 07\n"));
}

TEST_F(AutoFindWindow, ClosingTheWindowDuringDetectionEndsIt) {
    autoFind()->click();
    ManualTime::advance(2000);
    QPointer<detect::cAutoComm> engine = w->AutoComm();
    ASSERT_TRUE(engine);
    // Closing ends detection at once: the engine is dropped, COM1 gets no more frames as time
    // passes, and the port the try held is closed.
    w->close();
    EXPECT_EQ(w->AutoComm(), nullptr);
    const std::size_t written = lib.Written(1).size();
    ManualTime::advance(5000);
    EXPECT_EQ(lib.Written(1).size(), written);
    EXPECT_FALSE(lib.ports[1].open);
}

// The hidden button is reached by keys; with the port open they say why not.
struct KeyCase {
    // Used as the suffix of the parameterised test's name.
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // Whether COM1 is opened at 9600 before the key is pressed.
    bool portOpen;
    // Whether the key is expected to start detection.
    bool starts;
};

class AutoFindKeys : public AutoFindWindow, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(AutoFindKeys, PressTheButtonOnlyWhenItIsEnabled) {
    const KeyCase& c = GetParam();
    // The window has to be shown and active for QTest key clicks to reach its shortcuts.
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    if (c.portOpen) {
        OpenPort("COM1", "9600");
        ASSERT_TRUE(w->Comm().PortOpen());
    }
    const QString before = w->MonitorText();
    QTest::keyClick(w.get(), c.key, c.modifiers);
    EXPECT_EQ(w->CmdType() == console::cmd::kDetecting, c.starts);
    EXPECT_FALSE(autoFind()->isEnabled()) << "pressed, or disabled by the open port";
    // With the port open, the key only writes the hint to close the port first.
    EXPECT_EQ(w->MonitorText(), c.portOpen ? before + "请先关闭串口\n" : before);
}

INSTANTIATE_TEST_SUITE_P(Keys, AutoFindKeys,
                         ::testing::Values(KeyCase{"CtrlF", Qt::Key_F, Qt::ControlModifier, false, true},
                                           KeyCase{"F3", Qt::Key_F3, Qt::NoModifier, false, true},
                                           KeyCase{"CtrlFWithPortOpen", Qt::Key_F, Qt::ControlModifier, true, false},
                                           KeyCase{"F3WithPortOpen", Qt::Key_F3, Qt::NoModifier, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// During detection the engine's own open COM1 must not trigger the close-the-port hint, and a
// second key must not start a new engine.
TEST_F(AutoFindWindow, KeysDuringDetectionNeitherRestartItNorComplain) {
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    QTest::keyClick(w.get(), Qt::Key_F3);
    detect::cAutoComm* engine = w->AutoComm();
    ASSERT_NE(engine, nullptr);
    ManualTime::advance(1000);  // COM1 is open for a try now
    ASSERT_TRUE(w->Comm().PortOpen());
    const QString before = w->MonitorText();
    QTest::keyClick(w.get(), Qt::Key_F, Qt::ControlModifier);
    // The same engine pointer shows detection was not restarted.
    EXPECT_EQ(w->AutoComm(), engine);
    EXPECT_EQ(w->MonitorText(), before);
}

}  // namespace
