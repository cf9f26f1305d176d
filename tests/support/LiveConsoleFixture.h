#pragma once

// The real window, the real line library and the real kv27-sim program on a
// pseudo-terminal, for one test. The test binary defines KV27_SIM_PATH.

#include "TestConsole.h"
#include "EventLoop.h"
#include "MessageRecorder.h"
#include "PortPanel.h"
#include "SimProcess.h"
#include "console/ControlNames.h"
#include "console/frmMain.h"
#include "serial/QtSerialLibrary.h"
#include "serial/cComm.h"

#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Base is ::testing::Test or a ::testing::TestWithParam<...>.
template <class Base = ::testing::Test>
class LiveConsoleFixture : public Base {
protected:
    // Every COM number but the module's is unmapped and fails at once.
    static constexpr int kCom = 3;
    static constexpr int kWaitMs = 5000;

    // Starts kv27-sim with its options and a window whose COM3 is the
    // module's device and nothing else.
    void StartSim(const std::vector<std::string>& simArgs) {
        ASSERT_TRUE(sim.Start(KV27_SIM_PATH, simArgs));
        MakeWindow(QString::fromStdString(sim.Device()));
    }
    // A name in a folder of the test's own that whichever module is there
    // serves under (kv27-sim --link), so the window's map stays as the user
    // set it while modules come and go.
    QString Link() const { return linkDir.filePath(QStringLiteral("ttyKV27")); }
    // A window whose COM3 opens the given device.
    void MakeWindow(const QString& device) {
        lib = std::make_unique<serial::QtSerialLibrary>(serial::PortMap({{kCom, device}}, {}));
        w = std::make_unique<TestConsole>(lib.get());
    }
    // Opens COM3 at the rate as a user picks it.
    void Open(const QString& rate) { ASSERT_TRUE(OpenPort(*w, kCom, rate)) << w->MonitorText().toStdString(); }
    void TearDown() override {
        w.reset();
        lib.reset();
        if (sim.Running()) {
            EXPECT_EQ(sim.Stop(), 0);
        }
    }

    const console::Controls& ui() { return w->Ui(); }
    bool WaitFor(const std::function<bool()>& done, int ms = kWaitMs) { return WaitUntil(done, ms); }
    // Clicks and waits until a reply has been echoed to the monitor.
    bool Exchange(const char* button, int ms = kWaitMs) {
        const auto before = w->MonitorText().count(QStringLiteral("接收"));
        ui().Button(button)->click();
        return WaitFor([&] { return w->MonitorText().count(QStringLiteral("接收")) > before; }, ms);
    }

    // Reads channel 1 as a user does (the port open, station in the field)
    // and waits until CH1 shows the text.
    ::testing::AssertionResult ReadsChannel1(const QString& shown) {
        ui().Button(console::names::Command8)->click();
        if (WaitFor([&] { return ui().Text(console::names::CH1)->text() == shown; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "CH1 shows '" << ui().Text(console::names::CH1)->text().toStdString() << "'";
    }

    QTemporaryDir linkDir;
    SimProcess sim;
    MessageRecorder boxes;
    std::unique_ptr<serial::QtSerialLibrary> lib;
    std::unique_ptr<TestConsole> w;
};
