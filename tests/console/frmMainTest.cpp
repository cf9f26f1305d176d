/*
 * Tests for the console's main window as TestConsole builds it: the layout against the control
 * table, the lists at start, restoring the stored port and baud positions, opening and closing the
 * port, and what a failed open reports. Most tests use FakeSerialLibrary, whose present and
 * refuseOpen sets decide which port numbers exist and which refuse to open. The last four map COM
 * names to pseudo-terminal pairs under the "Ports" settings group and open them through
 * QtSerialLibrary, so bytes reach real devices. Stored reads back what the window saved, and
 * MessageRecorder lets a test assert that exactly one box appeared, or none.
 */
#include "TestConsole.h"
#include "console/ControlNames.h"
#include "FakeSerialLibrary.h"
#include "QtPrinters.h"
#include "MessageRecorder.h"
#include "PtyPair.h"
#include "console/frmMain.h"
#include "platform/SettingsStore.h"
#include "serial/QtSerialLibrary.h"
#include "serial/Global.h"
#include "serial/cComm.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace names = console::names;

namespace {

// Settings application name; RepliesTest expects the same text as the message-box title.
const QString kApp = QStringLiteral("kv27-console");

QString Stored(const char* key) { return platform::SettingsStore::GetSetting(kApp, "Config", key, "<none>"); }

class MainWindow : public ::testing::Test {
protected:
    // Each test sets lib.present before calling this, because the window builds its port list when
    // it is constructed.
    std::unique_ptr<TestConsole> Make() { return std::make_unique<TestConsole>(&lib); }
    FakeSerialLibrary lib;
    MessageRecorder boxes;
};

TEST_F(MainWindow, EveryControlOfTheLayoutTableStandsAtItsPlace) {
    auto w = Make();
    EXPECT_EQ(w->size(), QSize(456, 637));
    EXPECT_EQ(w->windowTitle(), "KV27-N 调试软件 WWW.ORVANTA.EXAMPLE V1.1");
    for (const console::ControlSpec& c : console::MainWindowControls()) {
        // Every control in MainWindowControls must exist, sit at its x, y, w, h, and have the
        // listed parent. An empty parent name means the control lies directly on the window.
        QWidget* control = w->Ui().Get(c.name);
        ASSERT_NE(control, nullptr) << c.name;
        EXPECT_EQ(control->geometry(), QRect(c.x, c.y, c.w, c.h)) << c.name;
        const QString parent = control->parentWidget() == w.get() ? "" : control->parentWidget()->objectName();
        EXPECT_EQ(parent, c.parent) << c.name;
    }
    // Command1 exists and is laid out but is not visible.
    EXPECT_FALSE(w->Ui().Get(names::Command1)->isVisibleTo(w.get()));
    EXPECT_TRUE(w->Ui().Get(names::Command23)->isVisibleTo(w.get()));
    EXPECT_EQ(w->Ui().Text(names::Slaveaddr)->text(), "0");
    EXPECT_EQ(w->Ui().Text(names::fhGPRSaddr)->text(), "1");
    EXPECT_EQ(qobject_cast<QGroupBox*>(w->Ui().Get(names::fraTemp))->title(), "实时温度(℃)");
    EXPECT_DOUBLE_EQ(w->Ui().Get(names::Label5)->font().pointSizeF(), 27.75);
    // CH1 sets no font of its own and inherits its frame's 10.5 pt.
    EXPECT_DOUBLE_EQ(w->Ui().Get(names::CH1)->font().pointSizeF(), 10.5) << "takes its frame's font";
    EXPECT_DOUBLE_EQ(w->Ui().Get(names::cmdOpenPort)->font().pointSizeF(), 9);
    EXPECT_DOUBLE_EQ(w->Ui().Get(names::Command38)->font().pointSizeF(), 14.25);
}

TEST_F(MainWindow, ListsStartAsTheWindowLoadsThem) {
    auto w = Make();
    const auto& ui = w->Ui();
    EXPECT_EQ(ui.List(names::Combt)->count(), 12);
    EXPECT_EQ(ui.List(names::Combt)->itemText(8), "43000");
    for (const char* l : {names::Combt, names::bt}) {
        EXPECT_EQ(ui.List(l)->itemText(11), "115200") << l;
        // Both baud lists hold the rate as item data, so position 5 carries 9600 whatever its text
        // says.
        EXPECT_EQ(ui.List(l)->itemData(5).toInt(), 9600) << l << ": the rate travels as item data";
    }
    EXPECT_EQ(ui.List(names::StopBit)->currentText(), "1");
    EXPECT_EQ(ui.List(names::Parity)->currentText(), "None");
    for (const char* l : {names::bt, names::usart_stop, names::usart_PS})
        EXPECT_EQ(ui.List(l)->currentIndex(), -1) << l;
    EXPECT_EQ(ui.List(names::usart_stop)->itemText(1), "1.5");
    // The monitor starts with two lines already written.
    EXPECT_EQ(w->MonitorText(), "本软件不支持43000波特率\n自动查找功能只能接一个设备\n");
}

TEST_F(MainWindow, FirstStartSelectsTheFirstPortAndThreeHundred) {
    lib.present = {2, 5};
    auto w = Make();
    EXPECT_EQ(w->Ui().List(names::ComboPort)->count(), 2);
    // Port numbers 2 and 5 become the entries COM2 and COM5. With nothing stored, the first entry
    // and baud position 0 (300) are chosen.
    EXPECT_EQ(w->Ui().List(names::ComboPort)->currentText(), "COM2");
    EXPECT_EQ(w->Ui().List(names::Combt)->currentText(), "300");
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_TRUE(w->Ui().Button(names::cmdOpenPort)->isEnabled());
    EXPECT_FALSE(w->Ui().Button(names::cmdClosePort)->isEnabled());
}

TEST_F(MainWindow, StoredSelectionsAreRestoredAndBadOnesFallBack) {
    struct Case {
        const char* comPort;
        const char* baudrate;
        int expectedPort;
        const char* expectedBaud;
    } cases[] = {
        {"1", "5", 1, "9600"},   {"7", "11", -1, "115200"}, {"-1", "12", -1, "300"},
        {"abc", "x9", 0, "300"}, {"", "-3", 0, "300"},      {"99999999999", "2.5", 0, "300"},
    };
    lib.present = {1, 4};
    for (const Case& c : cases) {
        platform::SettingsStore::SaveSetting(kApp, "Config", "ComPort", c.comPort);
        platform::SettingsStore::SaveSetting(kApp, "Config", "Baudrate", c.baudrate);
        auto w = Make();
        EXPECT_EQ(w->Ui().List(names::ComboPort)->currentIndex(), c.expectedPort) << c.comPort;
        EXPECT_EQ(w->Ui().List(names::Combt)->currentText(), c.expectedBaud) << c.baudrate;
    }
}

TEST_F(MainWindow, CorruptSettingsFileStartsWithDefaults) {
    const QString path = platform::SettingsStore::FilePath(kApp);
    platform::SettingsStore::SaveSetting(kApp, "Config", "ComPort", "1");
    // Three damaged files: binary bytes with an unclosed section, a key with no '=', and a list
    // plus a variant value. Each is read as if nothing were stored.
    const QByteArray junk[] = {QByteArray("\x00\xff\xfe[Config\nComPort=\x01\x02", 18), QByteArray("[Config]\nComPort"),
                               QByteArray("[Config]\nComPort=1,2\nBaudrate=@Variant(\\0\\0\\0\\x7f)\n")};
    lib.present = {3, 6};
    for (const QByteArray& bytes : junk) {
        QFile f(path);
        // Truncate replaces the whole file each time, so each case stands alone.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        auto w = Make();
        EXPECT_EQ(w->Ui().List(names::ComboPort)->currentIndex(), 0);
        EXPECT_EQ(w->Ui().List(names::Combt)->currentText(), "300");
    }
}

TEST_F(MainWindow, NoPortFoundWarnsAndTheRestOfTheLoadStillRuns) {
    lib.present = {42};
    // Port 42 is present but refuses to open, and it is left out of the list, so opening is tried
    // while the list is built.
    lib.refuseOpen = {42};
    auto w = Make();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "未发现串口!");
    EXPECT_EQ(boxes.boxes[0].title, "警告");
    EXPECT_EQ(boxes.boxes[0].icon, platform::MsgIcon::Information);
    EXPECT_EQ(w->Ui().List(names::ComboPort)->count(), 0);
    // After the warning the rest of the load still sets the baud list to its default.
    EXPECT_EQ(w->Ui().List(names::Combt)->currentText(), "300");
}

TEST_F(MainWindow, OpenAndCloseSwitchThePanel) {
    lib.present = {4};
    auto w = Make();
    const auto& ui = w->Ui();
    ui.List(names::Combt)->setCurrentIndex(5);
    ui.List(names::StopBit)->setCurrentIndex(1);
    ui.List(names::Parity)->setCurrentIndex(2);
    ui.Button(names::cmdOpenPort)->click();
    ASSERT_TRUE(w->Comm().PortOpen());
    EXPECT_EQ(lib.ports[4].baudCode, 12);
    // The library receives the baud code and mode bits worked out from the three lists.
    EXPECT_EQ(lib.ports[4].mode, 0x18 | 0x03 | 0x04);
    for (const char* name :
         {names::ComboPort, names::Combt, names::StopBit, names::Parity, names::cmdOpenPort, names::Command1})
        EXPECT_FALSE(ui.Get(name)->isEnabled()) << name;
    EXPECT_TRUE(ui.Button(names::cmdClosePort)->isEnabled());
    // The stored port is the list index 0, not the port number 4.
    EXPECT_EQ(Stored("ComPort"), "0");
    EXPECT_EQ(Stored("Baudrate"), "5");

    ui.Button(names::cmdClosePort)->click();
    EXPECT_FALSE(w->Comm().PortOpen());
    EXPECT_FALSE(lib.ports[4].open);
    // Closing re-enables exactly the controls that opening disabled.
    for (const char* name :
         {names::ComboPort, names::Combt, names::StopBit, names::Parity, names::cmdOpenPort, names::Command1})
        EXPECT_TRUE(ui.Get(name)->isEnabled()) << name;
    EXPECT_FALSE(ui.Button(names::cmdClosePort)->isEnabled());
}

TEST_F(MainWindow, OpeningAtAnUnsupportedRateStaysClosedSaysWhyAndStoresThePositions) {
    lib.present = {1, 2};
    auto w = Make();
    const auto& ui = w->Ui();
    ui.List(names::ComboPort)->setCurrentIndex(1);
    ui.List(names::Combt)->setCurrentIndex(8);  // 43000
    ui.Button(names::cmdOpenPort)->click();
    // The 43000 rate is refused before any open call. The positions are still stored, and the
    // reason goes to the monitor instead of a box.
    EXPECT_FALSE(w->Comm().PortOpen());
    EXPECT_TRUE(ui.Button(names::cmdOpenPort)->isEnabled());
    for (const char* name : {names::Combt, names::StopBit, names::Parity})
        EXPECT_TRUE(ui.Get(name)->isEnabled()) << name;
    EXPECT_EQ(Stored("ComPort"), "1");
    EXPECT_EQ(Stored("Baudrate"), "8");
    EXPECT_TRUE(w->MonitorText().endsWith("打开失败: COM2, 不支持43000波特率\n")) << w->MonitorText().toStdString();
    EXPECT_TRUE(boxes.boxes.empty()) << "said in the monitor, no box";
}

TEST_F(MainWindow, FiftySixThousandOpens) {
    lib.present = {1};
    auto w = Make();
    const auto& ui = w->Ui();
    ui.List(names::ComboPort)->setCurrentIndex(0);
    ui.List(names::Combt)->setCurrentIndex(9);
    ui.Button(names::cmdOpenPort)->click();
    ASSERT_TRUE(w->Comm().PortOpen());
    // Position 9 is 56000, and the library gets the same code Global::BaudToCode gives for it.
    EXPECT_EQ(lib.ports[1].baudCode, Global::BaudToCode(56000));
}

TEST_F(MainWindow, OpenWithNoPortSelectedDoesNothing) {
    lib.present = {1};
    platform::SettingsStore::SaveSetting(kApp, "Config", "ComPort", "5");
    auto w = Make();
    // Stored "5" is past the only entry, so nothing is selected.
    ASSERT_EQ(w->Ui().List(names::ComboPort)->currentIndex(), -1);
    lib.calls.clear();
    w->Ui().Button(names::cmdOpenPort)->click();
    // With no selection the click makes no library call and leaves the stored position as it was.
    EXPECT_TRUE(lib.calls.empty());
    EXPECT_EQ(Stored("ComPort"), "5");
}

TEST_F(MainWindow, ClrLeavesOneSpaceAndTheNextLineFollowsIt) {
    auto w = Make();
    w->AppendMonitor("a");
    w->Ui().Button(names::Command23)->click();
    // Command23 clears the monitor to one space. The next append follows that space directly and
    // gets its own trailing newline.
    EXPECT_EQ(w->MonitorText(), " ");
    w->AppendMonitor("发送: \n01 02");
    EXPECT_EQ(w->MonitorText(), " 发送: \n01 02\n");
}

TEST_F(MainWindow, PortEntriesNameTheirDevice) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    platform::SettingsStore::SaveSetting(kApp, "Ports", "COM9", QString::fromStdString(pty.slavePath()));
    // The port map is read from the "Ports" settings group at construction, so the mapping must be
    // saved first.
    serial::QtSerialLibrary real(serial::PortMap::Load(kApp));
    TestConsole w(&real);
    QComboBox* ports = w.Ui().List(names::ComboPort);
    const int at = ports->findText("COM9");
    ASSERT_GE(at, 0);
    // The device path travels as the entry's tooltip.
    EXPECT_EQ(ports->itemData(at, Qt::ToolTipRole).toString(), QString::fromStdString(pty.slavePath()));
}

TEST_F(MainWindow, ComTwelveOpensPortTwelveAndComThreePortThree) {
    PtyPair three, twelve;
    ASSERT_TRUE(three.ok() && twelve.ok());
    platform::SettingsStore::SaveSetting(kApp, "Ports", "COM3", QString::fromStdString(three.slavePath()));
    platform::SettingsStore::SaveSetting(kApp, "Ports", "COM12", QString::fromStdString(twelve.slavePath()));
    serial::QtSerialLibrary real(serial::PortMap::Load(kApp));
    TestConsole w(&real);
    const auto& ui = w.Ui();
    for (auto [entry, pty] : {std::pair{"COM12", &twelve}, std::pair{"COM3", &three}}) {
        ui.List(names::ComboPort)->setCurrentIndex(ui.List(names::ComboPort)->findText(entry));
        ui.List(names::Combt)->setCurrentIndex(5);
        ui.Button(names::cmdOpenPort)->click();
        ASSERT_TRUE(w.Comm().PortOpen()) << entry;
        // mid(3) drops "COM", so COM12 must open port 12, not port 1.
        EXPECT_EQ(w.Comm().Settings().PortNo, QString(entry).mid(3).toInt());
        w.Comm().SendData(Hex("5A"));
        // One byte written through the console must arrive on the pty mapped to that entry, within
        // 2000 ms.
        EXPECT_EQ(pty->Read(1, 2000), Hex("5A")) << entry << " reached its own device";
        // Closing before the next entry lets the second open start from a closed port.
        ui.Button(names::cmdClosePort)->click();
    }
}

// A port listed at start that went away, or that another program took since,
// does not open; the monitor says which and why, and the panel stays closed.
TEST_F(MainWindow, AFailedOpenSaysWhyInTheMonitor) {
    PtyPair gone, held;
    ASSERT_TRUE(gone.ok() && held.ok());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString link = dir.filePath("ttyGone");
    // COM5 is mapped through a symbolic link, so removing the link later makes its device vanish
    // after the list was built.
    ASSERT_TRUE(QFile::link(QString::fromStdString(gone.slavePath()), link));
    const QString heldPath = QString::fromStdString(held.slavePath());
    platform::SettingsStore::SaveSetting(kApp, "Ports", "COM5", link);
    platform::SettingsStore::SaveSetting(kApp, "Ports", "COM6", heldPath);
    serial::QtSerialLibrary real(serial::PortMap::Load(kApp));
    TestConsole w(&real);
    const auto& ui = w.Ui();
    ASSERT_GE(ui.List(names::ComboPort)->findText("COM5"), 0);
    ASSERT_GE(ui.List(names::ComboPort)->findText("COM6"), 0);

    QFile::remove(link);
    serial::QtSerialLibrary otherProgram(serial::PortMap::Load(kApp));
    // A second library with the same map holds COM6 open; sio_open returns 0 when it opens.
    ASSERT_EQ(otherProgram.sio_open(6), 0);

    const std::pair<const char*, QString> cases[] = {
        {"COM5", QStringLiteral("打开失败: COM5, 设备不存在: %1").arg(link)},
        {"COM6", QStringLiteral("打开失败: COM6, 已被其他程序占用 (%1)").arg(heldPath)},
    };
    for (const auto& [entry, line] : cases) {
        // Each case selects the entry by name, since the list order follows the port numbers
        // rather than the order they were saved in.
        ui.List(names::ComboPort)->setCurrentIndex(ui.List(names::ComboPort)->findText(entry));
        ui.List(names::Combt)->setCurrentIndex(5);
        ui.Button(names::cmdOpenPort)->click();
        EXPECT_FALSE(w.Comm().PortOpen()) << entry;
        EXPECT_TRUE(w.MonitorText().endsWith(line + "\n")) << w.MonitorText().toStdString();
        EXPECT_TRUE(ui.Button(names::cmdOpenPort)->isEnabled());
        EXPECT_FALSE(ui.Button(names::cmdClosePort)->isEnabled());
    }
    EXPECT_TRUE(boxes.boxes.empty()) << "no modal box";
}

// The list is made anew at every start: an adapter plugged in before the
// remembered one moves it down. The remembered port is the device itself.
TEST_F(MainWindow, TheRememberedPortFollowsItsDeviceWhenTheListMoves) {
    // The first block opens COM7 and destroys the window. The stored name and device are checked
    // after the block ends.
    PtyPair a, b, c;
    ASSERT_TRUE(a.ok() && b.ok() && c.ok());
    platform::SettingsStore::SaveSetting(kApp, "Ports", "COM3", QString::fromStdString(a.slavePath()));
    platform::SettingsStore::SaveSetting(kApp, "Ports", "COM7", QString::fromStdString(b.slavePath()));
    {
        serial::QtSerialLibrary real(serial::PortMap::Load(kApp));
        TestConsole w(&real);
        const auto& ui = w.Ui();
        ui.List(names::ComboPort)->setCurrentIndex(ui.List(names::ComboPort)->findText("COM7"));
        ui.List(names::Combt)->setCurrentIndex(5);
        ui.Button(names::cmdOpenPort)->click();
        ASSERT_TRUE(w.Comm().PortOpen());
    }
    EXPECT_EQ(Stored("ComName"), "COM7");
    EXPECT_EQ(Stored("ComDevice"), QString::fromStdString(b.slavePath()));

    // A new device takes a number before it: COM7 now stands at another position.
    platform::SettingsStore::SaveSetting(kApp, "Ports", "COM1", QString::fromStdString(c.slavePath()));
    {
        serial::QtSerialLibrary real(serial::PortMap::Load(kApp));
        TestConsole w(&real);
        // Adding COM1 moves COM7 to another index, but the stored name and device still select it.
        EXPECT_EQ(w.Ui().List(names::ComboPort)->currentText(), "COM7");
    }
    // Settings written before the port itself was stored keep the position.
    platform::SettingsStore::SaveSetting(kApp, "Config", "ComName", "");
    platform::SettingsStore::SaveSetting(kApp, "Config", "ComDevice", "");
    // With the name and device emptied, the stored position 1 is used as it stands.
    platform::SettingsStore::SaveSetting(kApp, "Config", "ComPort", "1");
    {
        serial::QtSerialLibrary real(serial::PortMap::Load(kApp));
        TestConsole w(&real);
        EXPECT_EQ(w.Ui().List(names::ComboPort)->currentIndex(), 1);
    }
}

}  // namespace
