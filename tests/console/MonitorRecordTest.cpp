// The main window as an assistive tool and a technician keeping a record see
// it: what each box and list says of itself, saving the monitor to a file, and
// the remembered option that times each exchange.
#include "TestConsole.h"
#include "console/ControlNames.h"
#include "FakeSerialLibrary.h"
#include "MessageRecorder.h"
#include "QtPrinters.h"
#include "console/MonitorRecord.h"
#include "console/MonitorView.h"
#include "console/frmMain.h"
#include "platform/FileDialog.h"
#include "platform/ManualTime.h"
#include "platform/SettingsStore.h"
#include "serial/cComm.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <string>

namespace names = console::names;

namespace {

using platform::ManualTime;

// The settings application name under which the console keeps its options.
const QString kApp = QStringLiteral("kv27-console");
// What a new window's monitor holds before any exchange; saved files and stamped texts are
// compared against it.
const QString kStartText = QStringLiteral("本软件不支持43000波特率\n自动查找功能只能接一个设备\n");
constexpr int kPort = 1;
// 12:34:56.789 on the manual clock.
constexpr platform::Tick kClockStart = ((12 * 60 + 34) * 60 + 56) * 1000 + 789;

// Assumes the widget has an accessibility interface.
QString AccessibleText(QWidget* w, QAccessible::Text t) { return QAccessible::queryAccessibleInterface(w)->text(t); }

class RecordWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ManualTime::enable(kClockStart);
        lib.present = {kPort};
        w = std::make_unique<TestConsole>(&lib);
        // The save dialog is replaced by a hook that records each suggested path and returns
        // answer; an empty answer means the user cancelled.
        platform::SetSaveFileHook([this](const QString&, const QString& suggested) {
            suggestions.push_back(suggested);
            return answer;
        });
    }
    void TearDown() override {
        // The hook is cleared before the window goes, so a later test meets no hook that refers to
        // this fixture.
        platform::SetSaveFileHook({});
        w.reset();
        ManualTime::disable();
    }
    const console::Controls& ui() { return w->Ui(); }
    // The record helper is reached as a child object of the monitor widget rather than through the
    // window.
    console::MonitorRecord& record() { return *ui().Monitor()->findChild<console::MonitorRecord*>(); }
    void OpenPort() {
        ui().Text(names::Slaveaddr)->setText("1");
        ui().List(names::Combt)->setCurrentIndex(5);
        ui().Button(names::cmdOpenPort)->click();
        ASSERT_TRUE(w->Comm().PortOpen());
    }
    // "读取" of channel 1, answered.
    void ReadChannelOne() {
        ui().Button(names::Command8)->click();
        lib.Push(kPort, Hex("01 03 02 00 FA 38 07"));
        // A second covers the 500 ms the times test shows between the request and its decoded
        // answer.
        ManualTime::advance(1000);
    }
    static QByteArray FileBytes(const QString& path) {
        QFile f(path);
        // A file that cannot be opened reads as "<unreadable>", which no expected content equals.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }

    FakeSerialLibrary lib;
    MessageRecorder boxes;
    std::unique_ptr<TestConsole> w;
    QString answer;  // what the file dialog answers
    QStringList suggestions;
    QTemporaryDir dir;
};

TEST_F(RecordWindow, EveryTextBoxSaysWhatItHoldsAndEveryListWhatItIsFor) {
    const std::pair<const char*, const char*> boxes[] = {
        {names::CH1, "CH1 温度"},      {names::CH2, "CH2 温度"},     {names::CH3, "CH3 温度"},
        {names::CH4, "CH4 温度"},      {names::just1, "CH1 偏移值"}, {names::just2, "CH2 偏移值"},
        {names::just3, "CH3 偏移值"},  {names::just4, "CH4 偏移值"}, {names::Slaveaddr, "目标地址"},
        {names::fhGPRSaddr, "站地址"}, {names::random_ID, "ID"},     {names::txtMonitor, "通讯监视"},
    };
    // Each named box is checked for its exact name; the loop after it checks every text box in the
    // window's control list.
    for (auto [name, said] : boxes) EXPECT_EQ(AccessibleText(ui().Get(name), QAccessible::Name), said) << name;
    for (const console::ControlSpec& c : console::MainWindowControls()) {
        if (c.kind != console::Kind::TextBox) continue;
        const QString name = AccessibleText(ui().Get(c.name), QAccessible::Name);
        EXPECT_FALSE(name.isEmpty()) << c.name;
        EXPECT_NE(name, "实时温度(℃)") << c.name;
    }
    EXPECT_EQ(AccessibleText(ui().Get(names::just1), QAccessible::Description), "设置范围为(-12.8~12.7)")
        << "a box keeps its tooltip as its description";

    // bt is set to index 5 so its entry reads "9600"; usart_stop and usart_PS are left without an
    // entry.
    ui().List(names::bt)->setCurrentIndex(5);
    const std::tuple<const char*, const char*, const char*> lists[] = {
        {names::ComboPort, "COM1", "串口"},
        {names::Combt, "300", "PC端波特率，不支持43000"},
        {names::StopBit, "1", "PC端停止位，PC端停止位不支持1.5位"},
        {names::Parity, "None", "PC端校验"},
        {names::bt, "9600", "模块波特率，不支持43000"},
        // With no entry a list is read by its frame, as before.
        {names::usart_stop, "停止位", "模块停止位，PC端不支持1.5，可使用2.0停止位测试"},
        {names::usart_PS, "校验", "模块校验"},
    };
    for (auto [name, entry, purpose] : lists) {
        QWidget* list = ui().Get(name);
        // A list with an entry is named by that entry, and its purpose goes in the description.
        EXPECT_EQ(AccessibleText(list, QAccessible::Name), entry) << name << ": a list is read by its entry";
        EXPECT_EQ(AccessibleText(list, QAccessible::Description), purpose) << name;
    }
}

TEST_F(RecordWindow, TheMonitorsMenuOffersSaveAndTimes) {
    const QList<QAction*> offered = ui().Monitor()->actions();
    EXPECT_TRUE(offered.contains(record().SaveAction()));
    EXPECT_TRUE(offered.contains(record().TimesAction()));
    EXPECT_EQ(record().SaveAction()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    EXPECT_TRUE(record().TimesAction()->isCheckable());
    EXPECT_FALSE(record().TimesAction()->isChecked()) << "off until the user turns it on";
}

TEST_F(RecordWindow, CtrlSAnywhereInTheWindowSavesTheWholeTextAsUtf8) {
    OpenPort();
    ReadChannelOne();
    answer = dir.filePath("session.txt");
    // The window is shown and made active so the key press is delivered; it goes to CH2, not the
    // monitor, so the shortcut must work from anywhere in the window.
    w->show();
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    ui().Text(names::CH2)->setFocus();
    QTest::keyClick(ui().Text(names::CH2), Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(suggestions.size(), 1) << "the dialog was asked once";
    const QString name = QFileInfo(suggestions[0]).fileName();
    // The suggested file name must begin "kv27-monitor-" and end ".txt"; what lies between is not
    // checked.
    EXPECT_TRUE(name.startsWith("kv27-monitor-") && name.endsWith(".txt")) << suggestions[0].toStdString();
    const QString expected = kStartText + "发送: \n01 03 00 28 00 01 04 02\n接收: \n01 03 02 00 FA 38 07\n";
    // The file holds the monitor text as it stood before the save; the "已保存" line naming the file
    // is appended to the monitor only after it.
    EXPECT_EQ(FileBytes(answer), expected.toUtf8()) << "UTF-8 with this platform's line breaks";
    EXPECT_EQ(w->MonitorText(), expected + "已保存: " + QDir::toNativeSeparators(answer) + "\n")
        << "the monitor says where it went";
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(RecordWindow, ASaveReplacesAnOldFileCancelWritesNothingAndAFailureIsTold) {
    answer = dir.filePath("old.txt");
    {
        // The older file is longer than the monitor text, so a save that did not truncate would
        // leave its tail behind.
        QFile old(answer);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older record, longer than the monitor's text by far\n");
    }
    record().SaveAction()->trigger();
    EXPECT_EQ(FileBytes(answer), kStartText.toUtf8());

    answer.clear();  // the user cancels
    // A line is added before the cancelled save, so a save that wrote anyway would change the
    // file.
    w->AppendMonitor("more");
    record().SaveAction()->trigger();
    EXPECT_EQ(FileBytes(dir.filePath("old.txt")), kStartText.toUtf8());
    EXPECT_TRUE(boxes.boxes.empty());

    // A path in a folder that does not exist makes the save fail; the box names the file and no
    // file is left.
    answer = dir.filePath("no such folder/record.txt");
    record().SaveAction()->trigger();
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_TRUE(boxes.boxes[0].text.startsWith("保存失败: ")) << boxes.boxes[0].text.toStdString();
    EXPECT_TRUE(boxes.boxes[0].text.contains("record.txt")) << boxes.boxes[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(answer));
}

// The dialog opens in the documents folder (never the directory the console
// was started from), then where the last record went while that is there.
TEST_F(RecordWindow, TheDialogStartsInTheLastFolderUsedElseTheDocumentsFolder) {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Documents may not exist as a folder, in which case the home folder is where the first dialog
    // opens.
    const QString first = QFileInfo(documents).isDir() ? documents : QDir::homePath();
    QDir(dir.path()).mkdir("records");
    const QString records = dir.filePath("records");
    // Steps run in order and each depends on the last: save into records, cancel, save into the
    // temporary folder, cancel, then remove that folder so the dialog falls back.
    struct Step {
        QString answer;      // where the user saves; empty: cancels
        QString startedIn;   // where the dialog opened
        bool removeRecords;  // the folder of the last save goes away first
    } steps[] = {
        {records + "/a.txt", first, false},      {"", records, false},  // cancelling changes nothing
        {dir.filePath("b.txt"), records, false}, {"", dir.path(), false}, {"", first, true},
    };
    for (const Step& step : steps) {
        // removeRecursively removes the whole temporary folder, which holds records and is where
        // the last save went.
        if (step.removeRecords) QDir(dir.path()).removeRecursively();
        suggestions.clear();
        answer = step.answer;
        record().SaveAction()->trigger();
        ASSERT_EQ(suggestions.size(), 1);
        // Only the folder of the suggested path is compared, against the folder the step expects.
        EXPECT_EQ(QFileInfo(suggestions[0]).absolutePath(), QFileInfo(step.startedIn).absoluteFilePath())
            << "saving to " << step.answer.toStdString();
        if (!step.answer.isEmpty()) {
            EXPECT_TRUE(w->MonitorText().endsWith("已保存: " + QDir::toNativeSeparators(step.answer) + "\n"));
        }
    }
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST(MonitorRecordWrite, LineBreaksBecomeTheRequestedOnesAndNothingElseChanges) {
    std::string day;
    // The last text is built to at least 3 MiB (3 << 20 bytes) so a large write is covered too.
    for (int i = 0; day.size() < (3u << 20); ++i) day += "发送: \n01 03 00 28 00 01 04 02\n" + std::to_string(i) + "\n";
    const std::string texts[] = {"", "\n", "a", "发送: \n01 02\n", "no break at the end", day};
    for (const std::string& text : texts) {
        for (const char* lineBreak : {"\n", "\r\n"}) {
            QBuffer out;
            out.open(QIODevice::WriteOnly);
            ASSERT_TRUE(console::MonitorRecord::Write(out, text, lineBreak));
            QByteArray expected = QByteArray::fromStdString(text);
            // Every "\n" becomes the requested break and no other byte changes, for empty text, a
            // lone break and text not ending in a break alike.
            expected.replace("\n", lineBreak);
            ASSERT_EQ(out.data(), expected)
                << text.substr(0, 20) << " with " << (lineBreak[0] == '\r' ? "CR LF" : "LF");
        }
    }
}

TEST_F(RecordWindow, TimesStampOnlyTheExchangeAndAreRemembered) {
    OpenPort();
    ReadChannelOne();
    EXPECT_EQ(w->MonitorText(), kStartText + "发送: \n01 03 00 28 00 01 04 02\n接收: \n01 03 02 00 FA 38 07\n")
        << "no times while the option is off";

    // Turning the option on stores "1" under Config/MonitorTimes; the monitor is cleared next, so
    // the stamped text below has no start text before it.
    record().TimesAction()->trigger();
    EXPECT_EQ(platform::SettingsStore::GetSetting(kApp, "Config", "MonitorTimes"), "1");
    ui().Button(names::Command23)->click();
    ReadChannelOne();
    // The request leaves at the clock start plus the first read's 1000 ms, 12:34:57.789, and its
    // answer is stamped 500 ms later, 12:34:58.289; this appended text gets no stamp.
    w->AppendMonitor("请先关闭串口");
    // The request leaves at 12:34:57.789; its answer is decoded 50 ms of poll,
    // 150 ms of silence and 300 ms of settling later.
    EXPECT_EQ(w->MonitorText(),
              " 12:34:57.789 发送: \n01 03 00 28 00 01 04 02\n"
              "12:34:58.289 接收: \n01 03 02 00 FA 38 07\n请先关闭串口\n");

    FakeSerialLibrary otherLine;
    // A second window on a library of its own reads the stored option at start: its item is
    // checked, yet its start text has no time.
    auto again = std::make_unique<TestConsole>(&otherLine);
    EXPECT_TRUE(again->Ui().Monitor()->findChild<console::MonitorRecord*>()->TimesAction()->isChecked());
    EXPECT_EQ(again->MonitorText(), kStartText) << "the start text carries no time";
    again.reset();

    // Turning the option off stores "0", and the next exchange is written without times.
    record().TimesAction()->trigger();
    EXPECT_EQ(platform::SettingsStore::GetSetting(kApp, "Config", "MonitorTimes"), "0");
    ui().Button(names::Command23)->click();
    ReadChannelOne();
    EXPECT_EQ(w->MonitorText(), " 发送: \n01 03 00 28 00 01 04 02\n接收: \n01 03 02 00 FA 38 07\n");
}

}  // namespace
