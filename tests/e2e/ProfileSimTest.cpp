// A profile applied through the window to the real kv27-sim program on a
// pseudo-terminal, the port reopened at each new setting on the way, then
// the module's configuration saved back to a file.
#include "LiveConsoleFixture.h"
#include "console/ControlNames.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QMenu>

#include <gtest/gtest.h>

namespace names = console::names;

namespace {

// Ten exchanges at the window's timing, two port reopenings and a restart.
constexpr int kApplyMs = 20000;

// The profile written for the module and, at the end, the exact bytes the saved file must equal,
// so its spacing, key order and final newline are part of the check; its address 7, baud 19200 and
// two stop bits are the values looked for in the window afterwards.
const char kPlant[] =
    "{\n    \"format\": \"kv27-profile\",\n    \"version\": 1,\n    \"address\": 7,\n    \"baud\": 19200,\n"
    "    \"parity\": \"EVEN\",\n    \"stop_bits\": \"2\",\n    \"offsets\": [0.5, -0.3, 0, 1.2]\n}\n";

class ProfileSim : public LiveConsoleFixture<> {
protected:
    // The hooks' lambdas capture the test's locals by reference, so they are cleared before the
    // base teardown rather than left pointing at a finished test's stack.
    void TearDown() override {
        platform::SetOpenFileHook({});
        platform::SetSaveFileHook({});
        platform::SetAskHook({});
        LiveConsoleFixture<>::TearDown();
    }
    // Triggers the first action of the tools button's menu whose caption starts with the given
    // UTF-8 text; a missing menu or no match fails the test, naming the entry.
    void Choose(const char* entry) {
        QMenu* menu = ui().Button(names::cmdTools)->menu();
        ASSERT_NE(menu, nullptr);
        for (QAction* a : menu->actions())
            if (a->text().startsWith(QString::fromUtf8(entry))) return a->trigger();
        FAIL() << entry;
    }
    bool MonitorSays(const char* text, int ms) {
        return WaitFor([&] { return w->MonitorText().contains(QString::fromUtf8(text)); }, ms);
    }
};

TEST_F(ProfileSim, AppliedThenSavedBackTheSame) {
    ASSERT_NO_FATAL_FAILURE(StartSim({"--id", "4660"}));
    ui().Text(names::Slaveaddr)->setText("1");
    Open(QStringLiteral("9600"));
    const QString profile = linkDir.filePath(QStringLiteral("plant.json"));
    const QString saved = linkDir.filePath(QStringLiteral("saved.json"));
    {
        QFile f(profile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kPlant);
    }
    platform::SetOpenFileHook([&](const QString&) { return profile; });
    platform::SetSaveFileHook([&](const QString&, const QString&) { return saved; });
    int asked = 0;
    // The first question is answered yes and any later one no; the test then expects exactly one
    // question to have been asked.
    platform::SetAskHook([&](const QString&) { return ++asked == 1; });

    Choose("应用配置");
    ASSERT_TRUE(MonitorSays("应用配置: 完成, 读回的设置与配置文件一致", kApplyMs)) << w->MonitorText().toStdString();
    ASSERT_TRUE(MonitorSays("重启模块: 站7 已应答", kApplyMs)) << w->MonitorText().toStdString();
    EXPECT_EQ(asked, 1);
    // The streamed message is only built when the expectation fails, that is when a box exists, so
    // front() is never taken on an empty list.
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes.front().text.toStdString();
    EXPECT_EQ(ui().Text(names::Slaveaddr)->text(), "7");
    EXPECT_EQ(ui().List(names::Combt)->currentText(), "19200");
    EXPECT_EQ(ui().List(names::StopBit)->currentText(), "2");

    Choose("保存配置");
    ASSERT_TRUE(MonitorSays("已保存: ", kApplyMs)) << w->MonitorText().toStdString();
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().toStdString(), kPlant);
}

}  // namespace
