// The runner on the line, against kv27-sim's model under the manual clock:
// a read, an apply that follows the module to its new settings, a module
// that does not keep what it was told, a refusal, a module gone mid-way.
#include "FakeSerialLibrary.h"
#include "SimLibrary.h"
#include "line/Line.h"
#include "platform/ManualTime.h"
#include "profile/ProfileRunner.h"
#include "serial/Global.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using platform::ManualTime;
using profile::Profile;
using profile::RunResult;

// Port number the simulated library and the line both use.
constexpr int kPort = 1;
// Long enough for any run here: a dozen requests at the window's timing.
constexpr std::uint32_t kRunMs = 20000;

// A profile that changes every setting away from the module's defaults; offsets are in tenths.
Profile Plant() {
    Profile p;
    p.station = 7;
    p.baud = 19200;
    p.parity = 2;
    p.stopBits = 2;
    p.offsets = {5, -3, 0, 12};
    return p;
}

class Runner : public ::testing::Test {
protected:
    // The clock starts at 1000 ms, and the line is opened at 9600 with codes 0 and 0 before any
    // run, so each run starts from the module's default line settings.
    Runner() {
        ManualTime::enable(1000);
        link.Open(kPort, 9600, 0, 0);
        QObject::connect(&runner, &profile::ProfileRunner::Finished, [this](const RunResult& r) { result = r; });
        QObject::connect(&runner, &profile::ProfileRunner::Said,
                         [this](const QString& s) { said.push_back(s.toStdString()); });
    }
    ~Runner() override { ManualTime::disable(); }

    // Advances the whole run budget at once, then expects a Finished result and an idle runner;
    // with no result it returns a default RunResult.
    RunResult Run() {
        ManualTime::advance(kRunMs);
        EXPECT_TRUE(result.has_value());
        EXPECT_FALSE(runner.Busy());
        return result.value_or(RunResult{});
    }

    // Declaration order is construction order, and each member is built on the one before it, so
    // lib, link and runner must stay in this order.
    SimLibrary lib{kPort};
    line::Line link{lib};
    profile::ProfileRunner runner{link};
    std::optional<RunResult> result;
    std::vector<std::string> said;
};

TEST_F(Runner, ReadsAModulesWholeConfiguration) {
    kv27::sim::ModuleConfig config;
    config.address = 3;
    config.offsets = {5, -3, 0, 12};
    lib.Plug(config);
    ASSERT_TRUE(runner.Read(3));
    // A second Read is refused while the first run is still in progress.
    EXPECT_FALSE(runner.Read(3)) << "one run at a time";
    const RunResult r = Run();
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    Profile expected;
    expected.station = 3;
    expected.baud = 9600;
    expected.parity = 0;
    expected.stopBits = 0;
    expected.offsets = {5, -3, 0, 12};
    // Only address and offsets were set on the simulated module; the line fields expected are its
    // defaults.
    EXPECT_EQ(r.read, expected);
}

TEST_F(Runner, AppliesInTheSafeOrderFollowsTheModuleAndReadsBack) {
    std::vector<std::string> followed;
    QObject::connect(&runner, &profile::ProfileRunner::LineFollowed, [&](std::uint32_t baud, int stop, int parity) {
        followed.push_back(std::to_string(baud) + " " + std::to_string(stop) + " " + std::to_string(parity));
    });
    ASSERT_TRUE(runner.Apply(Plant(), 1));
    const RunResult r = Run();
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(r.differences.empty());
    EXPECT_TRUE(r.lineChanged);
    EXPECT_EQ(r.station, 7);
    EXPECT_EQ(r.read, Plant());
    // Each of the three line writes is followed once: parity first, then stop bits, then the rate,
    // each at the settings in force just after that write.
    EXPECT_EQ(followed, (std::vector<std::string>{"9600 0 2", "9600 1 2", "19200 1 2"}));
    EXPECT_EQ(lib.module->Address(), 7);
    EXPECT_EQ(lib.module->BaudRate(), 19200u);
    EXPECT_EQ(lib.ports[kPort].baudCode, Global::BaudToCode(19200)) << "the port stays at the new rate";
    std::vector<std::string> sent;
    for (const Bytes& f : lib.Written(kPort)) sent.push_back(HexOf(Bytes(f.begin(), f.begin() + 4)));
    // The first four bytes of each frame are the station, the function and the register. The
    // offsets go first in one multi-register write at station 1, then four single-register writes,
    // the last changing the address, so every read-back frame goes to 07.
    EXPECT_EQ(sent,
              (std::vector<std::string>{"01 10 01 F4", "01 06 00 09", "01 06 00 08", "01 06 00 03", "01 06 00 01",
                                        "07 03 00 01", "07 03 00 03", "07 03 00 09", "07 03 00 08", "07 03 01 F4"}));
}

TEST_F(Runner, AModuleThatDoesNotKeepItsOffsetsShowsWhatDiffers) {
    kv27::sim::ModuleConfig config;
    config.keepsOffsets = true;
    config.offsets = {0, 0, 0, 7};
    lib.Plug(config);
    ASSERT_TRUE(runner.Apply(Plant(), 1));
    const RunResult r = Run();
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.isEmpty()) << "every request was answered";
    std::vector<std::string> lines;
    for (const auto& d : r.differences) lines.push_back(profile::ProfileDiff::Describe(d).toStdString());
    // The module holds {0, 0, 0, 7} whatever is written, so channels 1, 2 and 4 differ, 7 tenths
    // reading back as 0.7, while channel 3 matches and is not listed.
    EXPECT_EQ(lines, (std::vector<std::string>{"offsets 通道1: 应为 0.5, 读回 0", "offsets 通道2: 应为 -0.3, 读回 0",
                                               "offsets 通道4: 应为 1.2, 读回 0.7"}));
}

TEST_F(Runner, StopsAtTheFirstFailureAndSaysWhere) {
    struct Case {
        const char* what;
        std::uint16_t restartGuard;  // the module's
        bool moduleGone;
        std::uint8_t station;
        const char* error;  // part of it
        bool uncertain;
        std::size_t frames;  // written before the run ended
    };
    // No module: the first write goes unanswered after one frame. Station 0 is refused before
    // anything is sent. A wrong restart guard gives 11 frames, the ten of a full apply plus the
    // refused restart. In all three cases the result stays certain.
    const Case cases[] = {
        {"no module", kv27::kDefaultRestartGuard, true, 1, "写入 offsets: 无应答", false, 1},
        {"broadcast", kv27::kDefaultRestartGuard, false, 0, "不能用 0", false, 0},
        {"restart refused: everything written is read back", 0x1234, false, 1, "重启模块: 模块拒绝 (异常码 3)", false,
         11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kv27::sim::ModuleConfig config;
        config.restartGuard = c.restartGuard;
        lib.Plug(config);
        if (c.moduleGone) lib.module.reset();
        // Each case plugs a fresh module, reopens the line at the defaults and clears the written
        // frames and the result, so the frame counts start from zero.
        link.Close();
        link.Open(kPort, 9600, 0, 0);
        lib.ports[kPort].written.clear();
        result.reset();
        profile::PlanOptions restart;
        restart.restart = true;
        ASSERT_TRUE(runner.Apply(Plant(), c.station, restart));
        const RunResult r = Run();
        EXPECT_FALSE(r.ok);
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.error))) << r.error.toStdString();
        EXPECT_EQ(r.uncertain, c.uncertain);
        EXPECT_EQ(lib.Written(kPort).size(), c.frames);
    }
}

TEST_F(Runner, ALineWriteLeftUnansweredLeavesWhereTheModuleIsOpen) {
    Profile rateOnly;
    rateOnly.baud = 19200;
    // The module takes the write, then is gone before it answers.
    lib.module.reset();
    // With only the rate set, the single write is a line write.
    ASSERT_TRUE(runner.Apply(rateOnly, 1));
    const RunResult r = Run();
    // An unanswered line write leaves it open whether the module moved to the new rate, so the
    // result is uncertain and the run stops.
    EXPECT_TRUE(r.uncertain);
    EXPECT_TRUE(r.error.contains(QString::fromUtf8("无应答; 模块可能已改用新的设置"))) << r.error.toStdString();
    EXPECT_EQ(lib.Written(kPort).size(), 1u) << "nothing more is sent, not even a read-back";
}

}  // namespace
