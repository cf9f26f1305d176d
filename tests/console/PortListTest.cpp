// The port list as a first-time user meets it: devices that are there but do
// not open are named in the monitor with the reason, and the list is made
// anew when it is opened, so that an adapter plugged in later shows up.
#include "TestConsole.h"
#include "console/ControlNames.h"
#include "FakeSerialLibrary.h"
#include "MessageRecorder.h"
#include "PtyPair.h"
#include "QtPrinters.h"
#include "console/frmMain.h"
#include "platform/SettingsStore.h"
#include "serial/QtSerialLibrary.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace names = console::names;
using OpenError = serial::SerialLibrary::OpenError;

namespace {

const QString kApp = QStringLiteral("kv27-console");
const QString kDialoutFix = QStringLiteral("(把用户加入dialout组: sudo usermod -aG dialout $USER, 然后注销并重新登录)");

QStringList Lines(const console::frmMain& w) { return w.MonitorText().split('\n', Qt::SkipEmptyParts); }

// Opens and closes the list as a user does.
void OpenList(console::frmMain& w) {
    QComboBox* list = w.Ui().List(names::ComboPort);
    list->showPopup();
    list->hidePopup();
}

class PortList : public ::testing::Test {
protected:
    FakeSerialLibrary lib;
    MessageRecorder boxes;
};

TEST_F(PortList, DevicesThatDoNotOpenAreNamedWithTheReason) {
    struct Case {
        int port;
        const char* device;
        OpenError error;
        QString line;  // empty: nothing said
    } cases[] = {
        {3, "/dev/ttyUSB0", OpenError::PermissionDenied, "COM3 无法使用: 没有权限打开 /dev/ttyUSB0 " + kDialoutFix},
        {4, "/dev/ttyUSB1", OpenError::Busy, "COM4 无法使用: 已被其他程序占用 (/dev/ttyUSB1)"},
        {5, "/tmp/notes.txt", OpenError::NotSerial, "COM5 无法使用: /tmp/notes.txt 不是串口"},
        {6, "/dev/ttyS3", OpenError::Other, "COM6 无法使用: 无法打开 /dev/ttyS3"},
        // A [Ports] entry whose device is not plugged in is no news at every start.
        {7, "/dev/ttyUSB9", OpenError::NoDevice, ""},
    };
    lib.present = {1, 3, 4, 5, 6, 7};
    lib.devices[1] = "/dev/ttyACM0";
    for (const Case& c : cases) {
        lib.refuseOpen.insert(c.port);
        lib.devices[c.port] = c.device;
        lib.openErrors[c.port] = c.error;
    }
    TestConsole w(&lib);
    QStringList expected = {"本软件不支持43000波特率", "自动查找功能只能接一个设备"};
    for (const Case& c : cases)
        if (!c.line.isEmpty()) expected << c.line;
    EXPECT_EQ(Lines(w), expected);
    EXPECT_EQ(w.Ui().List(names::ComboPort)->count(), 1);
    EXPECT_TRUE(boxes.boxes.empty());

    // Opening the list again says nothing new about the same devices.
    OpenList(w);
    EXPECT_EQ(Lines(w), expected);
}

TEST_F(PortList, NoneOpensButSomeAreThereSaysSo) {
    struct Case {
        const char* what;
        std::map<int, std::string> devices;
        QString box;
    } cases[] = {
        {"a device the user may not open", {{2, "/dev/ttyUSB0"}}, "有串口, 但都无法打开 (原因见监视框)"},
        {"no device at all", {}, "未发现串口!"},
    };
    for (const Case& c : cases) {
        FakeSerialLibrary none;
        none.present = {2};
        none.refuseOpen = {2};
        none.devices = c.devices;
        none.openErrors[2] = OpenError::PermissionDenied;
        MessageRecorder recorded;
        TestConsole w(&none);
        ASSERT_EQ(recorded.boxes.size(), 1u) << c.what;
        EXPECT_EQ(recorded.boxes[0].text, c.box) << c.what;
    }
}

// A device plugged in after the start shows up when the list is opened; the
// chosen port stays chosen, and nothing is tried while a port is open.
TEST_F(PortList, OpeningTheListMakesItAgainAndKeepsTheChoice) {
    lib.present = {4, 9};
    lib.devices = {{4, "/dev/ttyUSB0"}, {9, "/dev/ttyUSB1"}};
    TestConsole w(&lib);
    QComboBox* list = w.Ui().List(names::ComboPort);
    list->setCurrentIndex(list->findText("COM9"));

    lib.onRescan = [this] {
        lib.present.insert(2);
        lib.devices[2] = "/dev/ttyACM0";
    };
    OpenList(w);
    EXPECT_EQ(lib.rescans, 1);
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->itemText(0), "COM2");
    EXPECT_EQ(list->itemData(0, Qt::ToolTipRole).toString(), "/dev/ttyACM0");
    EXPECT_EQ(list->currentText(), "COM9");

    // Gone again: the list closes over what is left, still on COM9.
    lib.onRescan = [this] { lib.present.erase(2); };
    OpenList(w);
    EXPECT_EQ(list->count(), 2);
    EXPECT_EQ(list->currentText(), "COM9");
    EXPECT_TRUE(boxes.boxes.empty());

    w.Ui().List(names::Combt)->setCurrentIndex(5);
    w.Ui().Button(names::cmdOpenPort)->click();
    ASSERT_TRUE(lib.ports[9].open);
    lib.calls.clear();
    list->showPopup();  // disabled while open; even when asked, the list stays as it is
    list->hidePopup();
    EXPECT_EQ(lib.rescans, 2);
    EXPECT_TRUE(lib.calls.empty());
}

// The real line library over [Ports] entries that are no serial port, a port
// another program holds, and a pseudo-terminal added after the start.
TEST_F(PortList, RealEntriesThatAreNoSerialPortAreNamed) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("notes.txt");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a port\n");
    }
    const QString folder = dir.filePath("folder");
    ASSERT_TRUE(QDir().mkdir(folder));
    PtyPair good, held, later;
    ASSERT_TRUE(good.ok() && held.ok() && later.ok());
    const QString heldPath = QString::fromStdString(held.slavePath());
    const auto port = [](const char* com, const QString& device) {
        platform::SettingsStore::SaveSetting(kApp, "Ports", com, device);
    };
    port("COM2", file);
    port("COM3", folder);
    port("COM4", "/dev/null");
    port("COM5", QString::fromStdString(good.slavePath()));
    port("COM6", heldPath);
    serial::QtSerialLibrary otherProgram(serial::PortMap::Load(kApp));
    ASSERT_EQ(otherProgram.sio_open(6), 0);

    serial::QtSerialLibrary real(serial::PortMap::Load(kApp), [] { return serial::PortMap::Load(kApp); });
    TestConsole w(&real);
    const QStringList lines = Lines(w);
    for (const QString& line :
         {"COM2 无法使用: " + file + " 不是串口", "COM3 无法使用: " + folder + " 不是串口",
          QStringLiteral("COM4 无法使用: /dev/null 不是串口"), "COM6 无法使用: 已被其他程序占用 (" + heldPath + ")"})
        EXPECT_TRUE(lines.contains(line)) << line.toStdString() << "\nmonitor:\n" << w.MonitorText().toStdString();
    QComboBox* list = w.Ui().List(names::ComboPort);
    EXPECT_GE(list->findText("COM5"), 0);
    list->setCurrentIndex(list->findText("COM5"));

    port("COM1", QString::fromStdString(later.slavePath()));
    OpenList(w);
    EXPECT_GE(list->findText("COM1"), 0) << "the device that came after the start";
    EXPECT_EQ(list->currentText(), "COM5");
}

}  // namespace
