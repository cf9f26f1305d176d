// The 工具 menu, and saving and applying a profile through the window
// against kv27-sim's model on the scripted line under the manual clock.
#include "MessageRecorder.h"
#include "QtPrinters.h"
#include "SimLibrary.h"
#include "TestConsole.h"
#include "console/ControlNames.h"
#include "console/Layout.h"
#include "platform/FileDialog.h"
#include "platform/ManualTime.h"
#include "platform/SettingsStore.h"
#include "stats/StatsWindow.h"
#include "trend/view/TrendWindow.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTemporaryDir>

#include "records/LocalStore.h"

#include <gtest/gtest.h>

namespace names = console::names;

namespace {

// The one port the fake line reports as present, and the one the sim library is built on.
constexpr int kPort = 1;
// Long enough for any run here: a dozen requests at the window's timing.
constexpr std::uint32_t kRunMs = 20000;

// The profile the apply tests load: station 7, 19200 baud, even parity, two stop bits and four
// offsets.
const char kPlant[] = R"({"format": "kv27-profile", "version": 1, "station": 7, "baud": 19200,
                          "parity": "EVEN", "stop_bits": "2", "offsets": [0.5, -0.3, 0, 1.2]})";

class ProfileInWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // The manual clock starts before the window is built, so every timer the window makes runs
        // on time advanced only by Run.
        platform::ManualTime::enable(0);
        lib.present = {kPort};
        w = std::make_unique<TestConsole>(&lib);
        ui().Text(names::Slaveaddr)->setText("1");
        ui().List(names::Combt)->setCurrentIndex(kv27::kBaud9600Position);
        // The window opens the port at station 1 and 9600 baud. Each test starts from this open
        // line.
        ui().Button(names::cmdOpenPort)->click();
        ASSERT_TRUE(w->Comm().PortOpen());
        ASSERT_TRUE(dir.isValid());
        // The save hook records the suggested name and returns whatever savePath holds when the
        // dialog would have shown.
        platform::SetSaveFileHook([this](const QString&, const QString& suggested) {
            suggestions.push_back(suggested);
            return savePath;
        });
        platform::SetOpenFileHook([this](const QString&) { return openPath; });
        // Each question the window asks is recorded, and the answer is whatever the test put in
        // answer.
        platform::SetAskHook([this](const QString& text) {
            questions.push_back(text);
            return answer;
        });
    }
    // The hooks capture this, so they are cleared before the fixture goes. The window is destroyed
    // while the manual clock is still on.
    void TearDown() override {
        platform::SetSaveFileHook({});
        platform::SetOpenFileHook({});
        platform::SetAskHook({});
        w.reset();
        platform::ManualTime::disable();
    }

    const console::Controls& ui() { return w->Ui(); }
    // The line's time passes; then what the window left for after the line's
    // delivery (a box, a file dialog) runs.
    void Run(std::uint32_t ms) {
        platform::ManualTime::advance(ms);
        // Advancing time delivers the line's traffic. The events that follow run what the window
        // queued after it, such as a box or a file dialog.
        QCoreApplication::processEvents();
    }
    QMenu* Menu() { return ui().Button(names::cmdTools)->menu(); }
    // A fatal failure in this helper returns only from the helper; the calling test goes on.
    void Choose(const char* entry) { ASSERT_TRUE(w->ChooseTool(entry)) << entry; }
    // The QFile closes when it goes out of scope, so the text is on disk before the path is used.
    // An open failure is only an EXPECT, and the path is returned anyway.
    QString File(const char* name, const QByteArray& text) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
    // The fields a read fills: the four offsets, the station, the module's
    // rate, parity and stop bits.
    using Shown = std::vector<std::string>;
    // There are eight entries in a fixed order: offsets 1 to 4, station, rate, parity and stop
    // bits.
    Shown Fields() {
        Shown out;
        for (const char* box : {names::just1, names::just2, names::just3, names::just4, names::fhGPRSaddr})
            out.push_back(ui().Text(box)->text().toStdString());
        for (const char* list : {names::bt, names::usart_PS, names::usart_stop})
            out.push_back(ui().List(list)->currentText().toStdString());
        return out;
    }
    std::vector<std::string> Boxes() {
        std::vector<std::string> out;
        for (const auto& b : boxes.boxes) out.push_back(b.text.toStdString());
        return out;
    }

    SimLibrary lib{kPort};
    MessageRecorder boxes;
    std::unique_ptr<TestConsole> w;
    QTemporaryDir dir;
    QString savePath, openPath;
    std::vector<QString> suggestions, questions;
    bool answer = false;
};

TEST_F(ProfileInWindow, OneToolsButtonGathersTheAddedWindowsAndKeepsTheirShortcuts) {
    // The free strip spans x 232 to 352 and y 448 to 507, 120 by 59 pixels. The tools button must
    // lie inside it.
    const QRect freeStrip(232, 448, 352 - 232, 507 - 448);
    const QRect tools = ui().Button(names::cmdTools)->geometry();
    EXPECT_TRUE(freeStrip.contains(tools));
    for (const console::ControlSpec& c : console::MainWindowControls()) {
        // Controls with a parent are skipped, as is the tools button itself. Only top-level
        // controls are checked for overlap.
        if (*c.parent || QString::fromLatin1(c.name) == names::cmdTools) continue;
        EXPECT_FALSE(tools.intersects(QRect(c.x, c.y, c.w, c.h))) << c.name;
    }
    EXPECT_FALSE(ui().Button(names::cmdTools)->isHidden());
    EXPECT_TRUE(ui().Button(names::cmdTrend)->isHidden());
    EXPECT_TRUE(ui().Button(names::cmdScan)->isHidden());
    ASSERT_NE(Menu(), nullptr);
    std::vector<std::string> entries;
    for (QAction* a : Menu()->actions()) entries.push_back(a->isSeparator() ? "--" : a->text().toStdString());
    // Seven window entries with their shortcuts after a tab, a separator shown as "--", then the
    // two profile actions.
    EXPECT_EQ(entries, (std::vector<std::string>{"实时曲线\tCtrl+T", "站点扫描\tCtrl+Shift+F", "通信统计\tCtrl+Shift+L",
                                                 "校准\tCtrl+Shift+K", "多点校准", "总线监听\tCtrl+Shift+B",
                                                 "记录\tCtrl+Shift+R", "--", "保存配置...", "应用配置..."}));
    Choose("实时曲线");
    EXPECT_NE(w->findChild<trend::TrendWindow*>("trendWindow"), nullptr);
    Choose("通信统计");
    EXPECT_NE(w->findChild<stats::StatsWindow*>("statsWindow"), nullptr);
    Choose("记录");
    EXPECT_NE(w->findChild<QWidget*>("recordsWindow"), nullptr);
    Choose("校准");
    EXPECT_NE(w->findChild<QWidget*>("calibWindow"), nullptr);
    // The calibration window holds the line while it is shown: listening says so.
    MessageRecorder boxes;
    Choose("总线监听");
    EXPECT_NE(w->findChild<QWidget*>("listenWindow"), nullptr);
    EXPECT_EQ(boxes.boxes.size(), 1u);
}

TEST_F(ProfileInWindow, EachToolWindowIsMadeOnceByItsShortcutOrItsEntryAndRemembersWhereItWas) {
    struct Tool {
        const char* shortcut;  // the shortcut's object name
        QKeySequence keys;
        const char* entry;
        const char* window;
        const char* placement;  // its [Windows] key
    };
    const Tool tools[] = {
        {"statsShortcut", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L), "通信统计", "statsWindow", "Stats"},
        {"calibShortcut", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K), "校准", "calibWindow", "Calib"},
        {"listenShortcut", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B), "总线监听", "listenWindow", "Listen"},
        {"recordsShortcut", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), "记录", "recordsWindow", "Records"},
    };
    for (const Tool& t : tools) {
        SCOPED_TRACE(t.entry);
        // No tool window exists until its first use.
        EXPECT_EQ(w->findChild<QWidget*>(t.window), nullptr) << "made on first use";
        if (t.shortcut) {
            auto* shortcut = w->findChild<QShortcut*>(t.shortcut);
            ASSERT_NE(shortcut, nullptr);
            EXPECT_EQ(shortcut->key(), t.keys);
            // The shortcut is fired by emitting its signal, without sending a key press.
            emit shortcut->activated();
        } else {
            Choose(t.entry);
        }
        QWidget* view = w->findChild<QWidget*>(t.window);
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->isVisible());
        view->hide();  // a calibration's window holds the line while shown
        // Choosing the entry again must show the same widget, not build a second one.
        Choose(t.entry);
        EXPECT_EQ(w->findChild<QWidget*>(t.window), view);
        EXPECT_TRUE(view->isVisible());
        view->hide();
        // Once hidden, the window's placement is stored under its key in [Windows].
        EXPECT_FALSE(
            platform::SettingsStore::GetSetting(QCoreApplication::applicationName(), "Windows", t.placement).isEmpty());
    }
    // 多点校准 is the one calibration window, preset to several points.
    Choose("多点校准");
    QWidget* calib = w->findChild<QWidget*>("calibWindow");
    ASSERT_NE(calib, nullptr);
    EXPECT_TRUE(calib->isVisible());
    EXPECT_EQ(calib->findChild<QLineEdit*>("pointsList")->text(), "0,50,100");
    calib->hide();
}

TEST_F(ProfileInWindow, SaveReadsEverythingFirstThenWritesTheFile) {
    kv27::sim::ModuleConfig config;
    // The module holds offsets in tenths: 5, -3, 0 and 12 are saved as 0.5, -0.3, 0 and 1.2. The 9
    // typed into the first offset field is replaced by what was read.
    config.address = 3;
    config.parityPosition = 2;
    config.offsets = {5, -3, 0, 12};
    lib.Plug(config);
    ui().Text(names::Slaveaddr)->setText("3");
    savePath = dir.filePath(QStringLiteral("saved.json"));
    ui().Text(names::just1)->setText("9");
    Choose("保存配置");
    // No time has passed, so no read has been answered and no file name has been asked for yet.
    EXPECT_TRUE(suggestions.empty()) << "no file is asked for before the module has answered everything";
    Run(kRunMs);
    ASSERT_EQ(suggestions.size(), 1u);
    EXPECT_TRUE(suggestions[0].endsWith(QStringLiteral("kv27-station3.json")));
    QFile saved(savePath);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll().toStdString(),
              "{\n    \"format\": \"kv27-profile\",\n    \"version\": 1,\n    \"address\": 3,\n    \"baud\": 9600,\n"
              "    \"parity\": \"EVEN\",\n    \"stop_bits\": \"1\",\n    \"offsets\": [0.5, -0.3, 0, 1.2]\n}\n");
    EXPECT_TRUE(w->MonitorText().contains(QStringLiteral("已保存: "))) << w->MonitorText().toStdString();
    EXPECT_TRUE(Boxes().empty());
    // Stop bits read "1" in the file but "1.0" in the field.
    EXPECT_EQ(Fields(), (Shown{"0.5", "-0.3", "0", "1.2", "3", "9600", "EVEN", "1.0"})) << "what was read";
}

TEST_F(ProfileInWindow, ASilentModuleSavesNothing) {
    // With no module attached, nothing answers and the first read, station, fails.
    lib.module.reset();
    savePath = dir.filePath(QStringLiteral("saved.json"));
    Choose("保存配置");
    Run(kRunMs);
    EXPECT_TRUE(suggestions.empty());
    EXPECT_FALSE(QFile::exists(savePath));
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"保存配置: 未能读取模块的全部设置, 未保存\n读取 station: 无应答"}));
}

TEST_F(ProfileInWindow, ApplyWritesFollowsTheModuleReadsBackAndOffersTheRestart) {
    openPath = File("plant.json", kPlant);
    answer = true;
    EXPECT_EQ(Fields(), (Shown{"0", "0", "0", "0", "1", "", "", ""})) << "as the window starts";
    Choose("应用配置");
    Run(kRunMs);
    // Each field now shows what the module returned after the writes, not what the file asked for.
    EXPECT_EQ(Fields(), (Shown{"0.5", "-0.3", "0", "1.2", "7", "19200", "EVEN", "2.0"})) << "what was read back";
    EXPECT_TRUE(Boxes().empty()) << Boxes().front();
    EXPECT_TRUE(w->MonitorText().contains(QStringLiteral("应用配置: 完成, 读回的设置与配置文件一致")))
        << w->MonitorText().toStdString();
    EXPECT_EQ(lib.module->Address(), 7);
    EXPECT_EQ(lib.module->BaudRate(), 19200u);
    // The window's own line settings move to where the module now is. Parity reads "Even" here but
    // "EVEN" in the module's field.
    EXPECT_EQ(ui().Text(names::Slaveaddr)->text(), "7") << "the next request goes where the module is";
    EXPECT_EQ(ui().List(names::Combt)->currentText(), "19200");
    EXPECT_EQ(ui().List(names::StopBit)->currentText(), "2");
    EXPECT_EQ(ui().List(names::Parity)->currentText(), "Even");
    // The restart is offered once. Since answer is true, the second Run sends it.
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_TRUE(questions[0].contains(QStringLiteral("重启模块"))) << questions[0].toStdString();
    Run(kRunMs);
    EXPECT_EQ(HexOf(lib.Written(kPort).back()), "07 06 00 25 55 AA 27 48");
    EXPECT_TRUE(w->MonitorText().contains(QStringLiteral("重启模块: 站7 已应答")));

    // The apply and the restart each leave their record.
    records::LocalStore file;
    QString why;
    ASSERT_TRUE(file.Open(records::LocalStore::DefaultPath(), why)) << why.toStdString();
    const auto found = file.History({}, why);
    ASSERT_TRUE(found && found->size() == 2u) << why.toStdString();
    // History lists the newest first: the restart, then the apply.
    const records::Record& restart = found->front();  // newest first
    EXPECT_EQ(restart.kind, records::Kind::Restart);
    EXPECT_EQ(restart.outcome, records::Status::Ok);
    EXPECT_EQ(restart.station, 7);
    EXPECT_EQ(found->back().kind, records::Kind::Apply);
}

TEST_F(ProfileInWindow, ApplyShowsWhatTheModuleDidNotTake) {
    kv27::sim::ModuleConfig config;
    // The module keeps its offsets, so channels 1, 2 and 4 read back 0 and differ. Channel 3 asked
    // for 0 and is not listed.
    config.keepsOffsets = true;
    lib.Plug(config);
    openPath = File("plant.json", kPlant);
    answer = false;
    Choose("应用配置");
    Run(kRunMs);
    EXPECT_EQ(Fields(), (Shown{"0", "0", "0", "0", "7", "19200", "EVEN", "2.0"})) << "not what the file asked for";
    EXPECT_EQ(Boxes(), (std::vector<std::string>{"应用配置未完成或读回不一致:\n"
                                                 "offsets 通道1: 应为 0.5, 读回 0\n"
                                                 "offsets 通道2: 应为 -0.3, 读回 0\n"
                                                 "offsets 通道4: 应为 1.2, 读回 0"}));
    EXPECT_TRUE(w->MonitorText().contains(QStringLiteral("应用配置: 不一致: offsets 通道4: 应为 1.2, 读回 0")));
    EXPECT_EQ(questions.size(), 1u) << "the line settings did take: their restart is still offered";
    const std::size_t written = lib.Written(kPort).size();
    Run(kRunMs);
    // The restart was declined, so no further frame is written during the second Run.
    EXPECT_EQ(lib.Written(kPort).size(), written) << "declined: no restart";

    // Its record says what differs, and what the module holds now.
    records::LocalStore file;
    QString why;
    ASSERT_TRUE(file.Open(records::LocalStore::DefaultPath(), why)) << why.toStdString();
    const auto found = file.History({}, why);
    ASSERT_TRUE(found && found->size() == 1u) << why.toStdString();
    const records::Record& r = found->front();
    EXPECT_EQ(r.kind, records::Kind::Apply);
    EXPECT_EQ(r.outcome, records::Status::Failed);
    EXPECT_TRUE(r.detail.contains(QStringLiteral("offsets 通道4: 应为 1.2, 读回 0"))) << r.detail.toStdString();
    // The record holds the station the apply started at, 1, while lineAfter holds the module's new
    // station, 7.
    EXPECT_EQ(r.station, 1);
    EXPECT_EQ(r.lineAfter.value("station").toInt(), 7);
    EXPECT_EQ(r.valuesAfter.value("baud").toInt(), 19200);
}

TEST_F(ProfileInWindow, AProfileThatCannotBeReadSendsNothing) {
    struct Case {
        const char* what;
        QByteArray text;
        const char* box;
    };
    // The cases are a baud the PC cannot use, a newer format version, and a file with no settings.
    // Each one shows its box and writes nothing.
    const Case cases[] = {
        {"43000", R"({"format": "kv27-profile", "version": 1, "offsets": [1, 1, 1, 1], "baud": 43000})",
         "配置文件有误, 未写入任何设置:\nbaud: 43000 模块有, 但PC串口不支持: 写入后将无法再与模块通信"},
        {"newer", R"({"format": "kv27-profile", "version": 2, "station": 7})",
         "配置文件有误, 未写入任何设置:\nversion: 此文件为第2版格式, 由更新的程序写成; 本程序只能读取第1版, "
         "文件中的设置一项也未采用"},
        {"empty", R"({"format": "kv27-profile", "version": 1})", "配置文件中没有要写入的设置"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Boxes are cleared per case, so each case checks only its own box.
        boxes.boxes.clear();
        openPath = File("bad.json", c.text);
        Choose("应用配置");
        Run(kRunMs);
        EXPECT_EQ(Boxes(), std::vector<std::string>{c.box});
        // The library is shared by all cases, so this stays empty only if no case has written
        // anything.
        EXPECT_TRUE(lib.Written(kPort).empty());
    }
}

}  // namespace
