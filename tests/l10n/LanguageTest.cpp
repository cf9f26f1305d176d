// The console in each of its languages: texts of every kind (captions,
// tooltips, what a screen reader is told, message boxes, monitor lines, the
// decoder's words, the splash, the window caption) built with the language
// installed, on a system whose own language is English.
#include "TestConsole.h"
#include "console/ControlNames.h"
#include "FakeSerialLibrary.h"
#include "MessageRecorder.h"
#include "QtPrinters.h"
#include "scan/view/ScanWindow.h"
#include "trend/TrendWatch.h"
#include "trend/view/TrendWindow.h"
#include "console/frmMain.h"
#include "platform/ErrorWords.h"
#include "platform/ManualTime.h"
#include "platform/SettingsStore.h"
#include "serial/cComm.h"
#include "startup/Main.h"
#include "startup/Translation.h"
#include "startup/frmSplash.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <memory>
#include <ostream>

namespace names = console::names;

namespace startup {
// Lets GoogleTest print a language parameter as en or zh in failure messages.
void PrintTo(Language language, std::ostream* os) { *os << (language == Language::English ? "en" : "zh"); }
}  // namespace startup

namespace {

using platform::ManualTime;
using startup::Language;

// The one port the fake line library reports as present, so opening it succeeds.
constexpr int kPort = 1;
// The application name under which the settings file and the language choice are looked up.
const QString kApp = QStringLiteral("kv27-console");

// One text of each kind, as each language shows it.
struct Expected {
    // Key into the map that Shown() fills; every entry here must have one.
    const char* what;
    // Both texts are UTF-8 and compared after QString::fromUtf8.
    const char* chinese;
    const char* english;
};

// clang-format off
const Expected kTexts[] = {
    {"window caption",        "KV27-N 调试软件 WWW.ORVANTA.EXAMPLE V1.1", "KV27-N Console WWW.ORVANTA.EXAMPLE V1.1"},
    {"title label",           "KV27-N调试软件",        "KV27-N Console"},
    {"button caption",        "读取所有",              "Read all"},
    {"frame caption",         "实时温度(℃)",           "Temperature (℃)"},
    {"tooltip",               "需要配置的设备的站地址，广播请用0", "Station address of the device to configure; 0 for broadcast"},
    {"accessible name",       "CH1 偏移值",            "CH1 offset"},
    {"accessible description","PC端波特率，不支持43000", "PC baud rate, 43000 is not supported"},
    {"accessible description, tip in the purpose", "PC端校验", "PC parity"},
    {"list item (a protocol word)", "None",            "None"},
    {"first monitor lines",   "本软件不支持43000波特率\n自动查找功能只能接一个设备\n",
                              "This console does not support 43000 baud\nAuto find works with only one device connected\n"},
    {"box: port closed",      "串口未打开!",            "Serial port is not open!"},
    {"box: bad address",      "地址: 请输入0到255之间的站地址(0为广播)", "Address: enter a station address from 0 to 255 (0 is broadcast)"},
    {"monitor: frame and reply", " 发送: \n01 03 00 28 00 01 04 02\n接收: \n01 03 02 F8 00 FB 84\n",
                              " Sent: \n01 03 00 28 00 01 04 02\nReceived: \n01 03 02 F8 00 FB 84\n"},
    {"decoder: error mark",   "错误",                  "Error"},
    {"decoder: reset box",    "复位成功",              "Reset successful"},
    {"monitor: open failed",  "打开失败: COM1, 不支持43000波特率", "Open failed: COM1, 43000 baud is not supported"},
    {"splash frame",          "版权信息",              "Copyright"},
    {"splash line",           "KV27-N 温度变送模块调试软件 Orvanta V1.1", "KV27-N Temperature Transmitter Console Orvanta V1.1"},
    {"trend: window caption", "实时曲线",              "Trend"},
    {"trend: button caption", "跟随最新",              "Follow latest"},
    {"trend: why it ended",   "串口已断开(设备不见了), 监视已停止", "Serial port lost (device gone), watch stopped"},
    {"scan: window caption",  "站点扫描",              "Scan stations"},
    {"scan: button caption",  "开始扫描",              "Start scan"},
    {"scan: list column",     "应答(ms)",              "Reply (ms)"},
};
// clang-format on

class Languages : public ::testing::TestWithParam<Language> {
protected:
    // The clock is manual from tick 0, and the translation is installed before any window exists,
    // since every window is built afterwards in Shown().
    void SetUp() override {
        ManualTime::enable(0);
        ASSERT_TRUE(startup::InstallTranslation(GetParam()));
        lib.present = {kPort};
    }
    // The windows go before Chinese is installed again, so the next test starts from the console's
    // default; the splash flag set by Shown() is cleared too.
    void TearDown() override {
        splash.reset();
        w.reset();
        startup::InstallTranslation(Language::Chinese);
        ManualTime::disable();
        startup::SplashActive = false;
    }

    const console::Controls& ui() { return w->Ui(); }
    // Clicks the button, hands the reply bytes to the fake port, then moves the clock a second so
    // the line reads the reply and ends the request.
    void Exchange(const char* button, const char* reply) {
        ui().Button(button)->click();
        lib.Push(kPort, Hex(reply));
        ManualTime::advance(1000);
    }
    // Returns the last box's text, or a placeholder that cannot match any expected text when no
    // box was shown.
    QString LastBox() {
        // Boxes said while a reply is handed out wait for the event loop.
        QCoreApplication::processEvents();
        return boxes.boxes.empty() ? QStringLiteral("(no box)") : boxes.boxes.back().text;
    }

    // Builds the window and the splash and makes each text of kTexts appear.
    std::map<std::string, QString> Shown() {
        std::map<std::string, QString> t;
        w = std::make_unique<TestConsole>(&lib);
        t["window caption"] = w->windowTitle();
        t["title label"] = qobject_cast<QLabel*>(ui().Get(names::Label5))->text();
        t["button caption"] = ui().Button(names::Command12)->text();
        t["frame caption"] = qobject_cast<QGroupBox*>(ui().Get(names::fraTemp))->title();
        t["tooltip"] = ui().Get(names::Slaveaddr)->toolTip();
        t["accessible name"] = ui().Get(names::just1)->accessibleName();
        t["accessible description"] = ui().Get(names::Combt)->accessibleDescription();
        t["accessible description, tip in the purpose"] = ui().Get(names::Parity)->accessibleDescription();
        t["list item (a protocol word)"] = ui().List(names::Parity)->currentText();
        t["first monitor lines"] = w->MonitorText();

        // The trend window is found by object name; if it is missing, its two keys stay unset and
        // the test fails on them as well as here.
        ui().Button(names::cmdTrend)->click();
        const auto* trend = w->findChild<trend::TrendWindow*>(QStringLiteral("trendWindow"));
        EXPECT_NE(trend, nullptr);
        if (trend) {
            t["trend: window caption"] = trend->windowTitle();
            t["trend: button caption"] = trend->findChild<QPushButton*>(QStringLiteral("cmdFollow"))->text();
        }
        // The reason text is taken from the watch class itself, with no watch running.
        t["trend: why it ended"] = trend::TrendWatch::PortLost();
        // The scan window as the scan button shows it, without a scan running.
        const scan::ScanWindow scan;
        t["scan: window caption"] = scan.windowTitle();
        t["scan: button caption"] = scan.findChild<QPushButton*>(QStringLiteral("cmdStartScan"))->text();
        t["scan: list column"] = scan.findChild<QTreeWidget*>(QStringLiteral("lstStations"))->headerItem()->text(2);

        // With the port still closed, a valid address gets the port-closed box, while address 256,
        // past 255, gets the address box, so the address is judged before the port.
        ui().Text(names::Slaveaddr)->setText("1");
        ui().Button(names::Command8)->click();
        t["box: port closed"] = LastBox();
        ui().Text(names::Slaveaddr)->setText("256");
        ui().Button(names::Command8)->click();
        t["box: bad address"] = LastBox();
        // Back to station 1, the station the replies below come from.
        ui().Text(names::Slaveaddr)->setText("1");

        ui().List(names::Combt)->setCurrentIndex(5);
        ui().Button(names::cmdOpenPort)->click();
        EXPECT_TRUE(w->Comm().PortOpen());
        // The whole monitor text is compared below, so after this click it must hold only the
        // exchange that follows.
        ui().Button(names::Command23)->click();
        // The reply carries 0xF800 for the first channel, the error mark the virtual module also
        // uses, so CH1 shows the error word.
        Exchange(names::Command8, "01 03 02 F8 00 FB 84");
        t["monitor: frame and reply"] = w->MonitorText();
        t["decoder: error mark"] = ui().Text(names::CH1)->text();
        // The reply echoes a write to register 0x0109; the decoder answers it with a box, which
        // LastBox() lets the event loop deliver.
        Exchange(names::Command25, "01 06 01 09 A5 5A A3 5F");
        t["decoder: reset box"] = LastBox();

        ui().Button(names::cmdClosePort)->click();
        ui().List(names::Combt)->setCurrentIndex(8);  // 43000: never opened
        ui().Button(names::Command23)->click();
        // Index 8 is the rate that is never opened, so this open fails and the trimmed monitor
        // holds just that failure line.
        ui().Button(names::cmdOpenPort)->click();
        t["monitor: open failed"] = w->MonitorText().trimmed();

        // The flag is raised before the splash is built and cleared again in TearDown.
        startup::SplashActive = true;
        splash = std::make_unique<startup::frmSplash>(nullptr);
        t["splash frame"] = splash->findChild<QGroupBox*>(QStringLiteral("Frame1"))->title();
        t["splash line"] = splash->findChild<QLabel*>(QStringLiteral("Label1"))->text();
        return t;
    }

    FakeSerialLibrary lib;
    MessageRecorder boxes;
    std::unique_ptr<TestConsole> w;
    std::unique_ptr<startup::frmSplash> splash;
};

// Every kTexts entry must have been gathered; a missing key stops the test, a wrong text only
// marks its own entry.
TEST_P(Languages, EveryKindOfTextIsInTheChosenLanguage) {
    const std::map<std::string, QString> shown = Shown();
    for (const Expected& e : kTexts) {
        const auto it = shown.find(e.what);
        ASSERT_NE(it, shown.end()) << e.what;
        EXPECT_EQ(it->second, QString::fromUtf8(GetParam() == Language::English ? e.english : e.chinese)) << e.what;
    }
}

// Runs the suite once per language and names the instances Chinese and English.
INSTANTIATE_TEST_SUITE_P(Console, Languages, ::testing::Values(Language::Chinese, Language::English),
                         [](const auto& info) { return info.param == Language::English ? "English" : "Chinese"; });

// The window switches back: a translation removed leaves no English behind.
TEST(LanguageSwitch, ChineseAgainAfterEnglish) {
    FakeSerialLibrary lib;
    MessageRecorder boxes;
    ASSERT_TRUE(startup::InstallTranslation(Language::English));
    // Caption() is asked without a window, so it reflects the translation installed at the moment
    // of the call.
    EXPECT_EQ(console::frmMain::Caption(), "KV27-N Console WWW.ORVANTA.EXAMPLE V1.1");
    ASSERT_TRUE(startup::InstallTranslation(Language::English)) << "installing twice is harmless";
    // Chinese after English: the window built now must show nothing left over from English.
    ASSERT_TRUE(startup::InstallTranslation(Language::Chinese));
    TestConsole w(&lib);
    EXPECT_EQ(w.windowTitle(), "KV27-N 调试软件 WWW.ORVANTA.EXAMPLE V1.1");
    EXPECT_EQ(w.Ui().Button(names::Command8)->text(), "读取");
}

// Qt's own texts follow the interface's language, not the system's: a message
// box's button and the file dialog's in Chinese, English in English. So do the
// system's words for the usual causes of a failed file.
TEST(QtTexts, DialogButtonsAndSystemErrorWordsSpeakTheInterfacesLanguage) {
    // Qt's button texts and the system's words for two file errors, per language.
    struct Case {
        Language language;
        QString ok, cancel, save;
        QString permission, noSpace;
    } cases[] = {
        {Language::Chinese, "确定", "取消", "保存", "没有权限", "磁盘空间不足"},
        {Language::English, "OK", "Cancel", "Save", "Permission denied", "No space left on device"},
    };
    // Each pass installs one language and builds fresh widgets, so their texts come from that
    // installation.
    for (const Case& c : cases) {
        ASSERT_TRUE(startup::InstallTranslation(c.language));
        QMessageBox box(QMessageBox::Information, "", "", QMessageBox::Ok);
        EXPECT_EQ(box.button(QMessageBox::Ok)->text(), c.ok);
        QDialogButtonBox buttons(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
        EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), c.cancel);
        EXPECT_EQ(buttons.button(QDialogButtonBox::Save)->text(), c.save);
        // As a QFile says it, in the C library's words (English here).
        EXPECT_EQ(platform::ErrorWords::InUserLanguage(qt_error_string(EACCES)), c.permission);
        // Only the error words are translated; a path before them is kept as it is.
        EXPECT_EQ(platform::ErrorWords::InUserLanguage("/x/y: " + qt_error_string(ENOSPC)), "/x/y: " + c.noSpace);
        EXPECT_EQ(platform::ErrorWords::InUserLanguage("Unknown error"), "Unknown error") << "anything else stays";
    }
    // Leaves Chinese installed for the tests that follow.
    startup::InstallTranslation(Language::Chinese);
}

// ctest runs this with LANG, LC_ALL and LANGUAGE set to English; without an
// option or a setting the console is still Chinese.
TEST(SystemLanguage, DoesNotChooseTheConsolesLanguage) {
    // The test means nothing unless the system language is English, so it stops here otherwise.
    ASSERT_TRUE(QLocale::system().name().startsWith(QStringLiteral("en")))
        << "run with LANG=en_US.UTF-8 (ctest does): " << QLocale::system().name().toStdString();
    FakeSerialLibrary lib;
    MessageRecorder boxes;
    // Empty options: no language given on the command line.
    const Language language = startup::ConsoleLanguage(startup::ConsoleOptions{}, kApp);
    EXPECT_EQ(language, Language::Chinese);
    ASSERT_TRUE(startup::InstallTranslation(language));
    TestConsole w(&lib);
    EXPECT_EQ(w.windowTitle(), "KV27-N 调试软件 WWW.ORVANTA.EXAMPLE V1.1");
    EXPECT_EQ(w.MonitorText(), "本软件不支持43000波特率\n自动查找功能只能接一个设备\n");
}

// The option wins when given, else a stored en in any case and with spaces around it, else
// Chinese, including for an unknown or empty entry.
TEST(SettingsLanguage, CommandLineFirstThenTheSettingsFileElseChinese) {
    struct Case {
        const char* stored;  // nullptr: no entry
        bool given;
        Language option;
        Language expected;
    };
    const Case cases[] = {
        {nullptr, false, Language::Chinese, Language::Chinese},
        {"en", false, Language::Chinese, Language::English},
        {" EN ", false, Language::Chinese, Language::English},
        {"zh", false, Language::Chinese, Language::Chinese},
        {"fr", false, Language::Chinese, Language::Chinese},  // unknown: the default
        {"", false, Language::Chinese, Language::Chinese},
        {"en", true, Language::Chinese, Language::Chinese},     // --lang zh wins
        {nullptr, true, Language::English, Language::English},  // --lang en
        {"fr", true, Language::English, Language::English},
    };
    for (const Case& c : cases) {
        // The settings file is removed each pass so an earlier case's entry cannot decide this
        // one; nothing is written when stored is null.
        const QString file = platform::SettingsStore::FilePath(kApp);
        QFile::remove(file);
        if (c.stored) platform::SettingsStore::SaveSetting(kApp, "Config", "Language", QString::fromUtf8(c.stored));
        startup::ConsoleOptions options;
        options.languageGiven = c.given;
        options.language = c.option;
        EXPECT_EQ(startup::ConsoleLanguage(options, kApp), c.expected)
            << (c.stored ? c.stored : "(none)") << " given=" << c.given;
    }
}

}  // namespace
