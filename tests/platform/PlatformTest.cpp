/*
 * Exercises the timers and the settings store. The ManualClock fixture starts a manual clock at
 * 500 ms and stops it after each test, so ManualTime::advance alone moves GetTickCount and fires
 * due timers in deadline order, each reaction seeing its own deadline as the time. The RealTimer
 * test runs on the real clock and event loop instead, and the settings test writes a real ini file
 * under the application's name.
 */
#include "EventLoop.h"
#include "QtPrinters.h"
#include "platform/ManualTime.h"
#include "platform/SettingsStore.h"
#include "platform/TickCount.h"
#include "platform/Timer.h"

#include <QFile>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::ManualTime;
using platform::Timer;

struct ManualClock : ::testing::Test {
    void SetUp() override { ManualTime::enable(500); }
    // Switching the manual clock off here lets a later test, such as RealTimer, run on real time.
    void TearDown() override { ManualTime::disable(); }
};

TEST_F(ManualClock, TimersTickAtTheirDeadlinesInOrderAndMoveTheClock) {
    Timer fast, slow;
    std::vector<std::string> log;
    QObject::connect(&fast, &Timer::timeout,
                     [&] { log.push_back("fast@" + std::to_string(platform::GetTickCount())); });
    QObject::connect(&slow, &Timer::timeout,
                     [&] { log.push_back("slow@" + std::to_string(platform::GetTickCount())); });
    fast.restart(50);
    slow.restart(120);
    ManualTime::advance(150);
    // Worked trace: fast is due at 550, 600 and 650, slow at 620; advancing from 500 to 650 fires
    // them interleaved by deadline, and each log entry shows its deadline rather than the final
    // 650.
    EXPECT_EQ(log, (std::vector<std::string>{"fast@550", "fast@600", "slow@620", "fast@650"}));
    EXPECT_EQ(platform::GetTickCount(), 650u);
}

TEST_F(ManualClock, ReactionsRunInConnectionOrderAndMayRestartTheTimer) {
    Timer t;
    std::vector<int> order;
    QObject::connect(&t, &Timer::timeout, [&] {
        order.push_back(1);
        t.stop();
    });
    QObject::connect(&t, &Timer::timeout, [&] {
        order.push_back(2);
        t.restart(300);  // the later reaction's restart wins
    });
    // At 600 the first reaction stops the timer and the second restarts it, so the next deadline
    // is 900: advancing 299 reaches 899 with no tick, and one more ms fires both reactions again.
    t.restart(100);
    ManualTime::advance(100);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    ManualTime::advance(299);
    EXPECT_EQ(order.size(), 2u);
    ManualTime::advance(1);
    EXPECT_EQ(order.size(), 4u);
}

TEST_F(ManualClock, ZeroIntervalStoppedAndRestartedTimers) {
    Timer zero, stopped, restarted;
    int zeroTicks = 0, stoppedTicks = 0, restartedTicks = 0;
    QObject::connect(&zero, &Timer::timeout, [&] { ++zeroTicks; });
    QObject::connect(&stopped, &Timer::timeout, [&] { ++stoppedTicks; });
    QObject::connect(&restarted, &Timer::timeout, [&] { ++restartedTicks; });
    zero.restart(0);
    stopped.restart(10);
    stopped.stop();
    restarted.restart(100);
    ManualTime::advance(90);
    restarted.start();  // starting again begins a fresh interval
    ManualTime::advance(90);
    // restart at 500 gives a deadline of 600; start at 590 moves it to 690, so nothing fires by
    // 680 and one tick comes at 690.
    EXPECT_EQ(restartedTicks, 0);
    ManualTime::advance(10);
    EXPECT_EQ(restartedTicks, 1);
    EXPECT_EQ(zeroTicks, 0);
    EXPECT_EQ(stoppedTicks, 0);
    EXPECT_TRUE(zero.enabled()) << "enabled, but a zero interval never ticks";
}

TEST(RealTimer, ZeroIntervalNeverTicksOnTheEventLoop) {
    Timer zero, probe;
    int zeroTicks = 0, probeTicks = 0;
    QObject::connect(&zero, &Timer::timeout, [&] { ++zeroTicks; });
    QObject::connect(&probe, &Timer::timeout, [&] { ++probeTicks; });
    zero.restart(0);
    probe.restart(20);
    // Once the 20 ms probe has ticked three times, the zero interval timer has had several chances
    // to fire on the loop.
    EXPECT_TRUE(WaitUntil([&] { return probeTicks >= 3; }, 5000));
    EXPECT_EQ(zeroTicks, 0);
}

TEST(Settings, RoundTripInTheUsersConfigFolder) {
    const QString app = QStringLiteral("kv27-console");
    EXPECT_TRUE(platform::SettingsStore::FilePath(app).endsWith("/kv27-console/kv27-console.ini"));
    // The default "0" comes back while the key is absent.
    EXPECT_EQ(platform::SettingsStore::GetSetting(app, "Config", "ComPort", "0"), "0");
    platform::SettingsStore::SaveSetting(app, "Config", "ComPort", "3");
    platform::SettingsStore::SaveSetting(app, "Ports", "COM2", "/dev/ttyUSB1");
    EXPECT_EQ(platform::SettingsStore::GetSetting(app, "Config", "ComPort", "0"), "3");
    const auto ports = platform::SettingsStore::GetAllSettings(app, "Ports");
    ASSERT_EQ(ports.size(), 1);
    EXPECT_EQ(ports[0].first, "COM2");
    QFile f(platform::SettingsStore::FilePath(app));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // The file holds a section header line followed directly by its key=value line.
    EXPECT_TRUE(text.contains("[Config]\nComPort=3")) << text.constData();
}

}  // namespace
