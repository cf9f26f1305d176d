// A settings file that cannot be read, is cut short, is binary or holds values
// out of range: the window starts with its defaults, and the next Open writes
// valid values back where the file can be written at all.
#include "TestConsole.h"
#include "console/ControlNames.h"
#include "FakeSerialLibrary.h"
#include "MessageRecorder.h"
#include "QtPrinters.h"
#include "console/frmMain.h"
#include "platform/SettingsStore.h"
#include "serial/cComm.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

#include <gtest/gtest.h>

namespace names = console::names;

namespace {

const QString kApp = QStringLiteral("kv27-console");

enum class Damage { Directory, SymlinkLoop, Bytes };

struct Case {
    const char* name;
    Damage damage;
    QByteArray bytes;  // the file's content, for Damage::Bytes
    bool rewritable;   // whether a file can be written at that place at all
};

QString Stored(const char* key) {
    return platform::SettingsStore::GetSetting(kApp, QStringLiteral("Config"), QString::fromLatin1(key),
                                               QStringLiteral("<none>"));
}

class DamagedSettings : public ::testing::TestWithParam<Case> {};

TEST_P(DamagedSettings, StartWithDefaultsAndOpenWritesValidValues) {
    const Case& c = GetParam();
    const QString path = platform::SettingsStore::FilePath(kApp);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    switch (c.damage) {
        case Damage::Directory: ASSERT_TRUE(QDir().mkpath(path)); break;
        case Damage::SymlinkLoop: ASSERT_TRUE(QFile::link(path, path)); break;
        case Damage::Bytes: {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.bytes);
            break;
        }
    }

    FakeSerialLibrary lib;
    lib.present = {3, 6};
    MessageRecorder boxes;
    TestConsole w(&lib);
    const auto& ui = w.Ui();
    EXPECT_EQ(ui.List(names::ComboPort)->currentText(), "COM3");
    EXPECT_EQ(ui.List(names::Combt)->currentText(), "300");
    EXPECT_TRUE(boxes.boxes.empty());

    ui.List(names::ComboPort)->setCurrentIndex(1);
    ui.List(names::Combt)->setCurrentIndex(ui.List(names::Combt)->findText("9600"));
    ui.Button(names::cmdOpenPort)->click();
    EXPECT_TRUE(w.Comm().PortOpen()) << "a settings file has no say in opening";
    ui.Button(names::cmdClosePort)->click();  // the next window lists the port again
    if (c.rewritable) {
        EXPECT_EQ(Stored("ComPort"), "1");
        EXPECT_EQ(Stored("Baudrate"), "5");
        // On disk, not only in the process's settings cache.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "a file is back in its place";
        const QByteArray text = f.readAll();
        EXPECT_TRUE(text.contains("[Config]")) << text.toStdString();
        EXPECT_TRUE(text.contains("\nComPort=1\n")) << text.toStdString();
        EXPECT_TRUE(text.contains("\nBaudrate=5\n")) << text.toStdString();
        TestConsole again(&lib);
        EXPECT_EQ(again.Ui().List(names::ComboPort)->currentText(), "COM6");
        EXPECT_EQ(again.Ui().List(names::Combt)->currentText(), "9600");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Robust, DamagedSettings,
    // The unreadable places come last: what could not be written stays in the
    // process's settings cache and would leak into a later case when the
    // cases run in one process rather than one each under ctest.
    ::testing::Values(
        Case{"CutInAKey", Damage::Bytes, QByteArray("[Config]\nComPo"), true},
        Case{"CutInASection", Damage::Bytes, QByteArray("[Conf"), true},
        Case{"CutAfterTheEquals", Damage::Bytes, QByteArray("[Config]\nComPort=\nBaudrate="), true},
        Case{"Binary", Damage::Bytes,
             QByteArray("\x7f"
                        "ELF\x02\x01\x01\x00\x00\x00\xff\xfe\n[\x00]=\x80\x81",
                        20),
             true},
        Case{"Utf16", Damage::Bytes,
             QByteArray("\xff\xfe[\x00"
                        "C\x00]\x00\n\x00",
                        10),
             true},
        Case{"OutOfRange", Damage::Bytes,
             QByteArray("[Config]\nComPort=2147483648\nBaudrate=-2147483649\n[Ports]\nCOM0=/dev/null\n"), true},
        Case{"NotWholeNumbers", Damage::Bytes, QByteArray("[Config]\nComPort=1e9\nBaudrate=0x10\n"), true},
        Case{"Empty", Damage::Bytes, QByteArray(), true}, Case{"SymlinkToItself", Damage::SymlinkLoop, {}, true},
        Case{"DirectoryInItsPlace", Damage::Directory, {}, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
