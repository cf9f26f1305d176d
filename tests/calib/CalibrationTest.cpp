// The procedure on a scripted line under the manual clock: a virtual module
// answers every request at once, and every window and deadline is exact.
#include "FakeSerialLibrary.h"
#include "VirtualModule.h"
#include "calib/Calibration.h"
#include "calib/Settling.h"
#include "calib/view/CalibWindow.h"
#include "line/Exchange.h"
#include "line/Line.h"
#include "platform/ManualTime.h"
#include "platform/Timer.h"
#include "serial/cComm.h"

#include <QLineEdit>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <memory>

using namespace calib;
using platform::ManualTime;

namespace {

constexpr int kCom = 1;
constexpr int kBaud = 9600;
constexpr int kWindowMs = 5000;
constexpr int kLongMs = 60'000;

// A module on the scripted line. `ignoreWrites` answers a write as done but
// keeps the old offsets, as a module whose registers are protected might.
class ModuleLine : public FakeSerialLibrary {
public:
    std::unique_ptr<kv27::sim::VirtualModule> module;
    bool silent = false;
    bool ignoreWrites = false;

    int sio_write(int port, const char* buf, int len) override {
        const int n = FakeSerialLibrary::sio_write(port, buf, len);
        if (n <= 0 || silent || !module) return n;
        Bytes frame(buf, buf + len);
        if (ignoreWrites && frame.size() > 1 && frame[1] == kv27::kFnWriteMultiple) {
            auto copy = std::make_unique<kv27::sim::VirtualModule>(*module);
            auto reply = copy->Handle(frame);
            if (reply) Push(port, *reply);
            return n;
        }
        if (auto reply = module->Handle(frame)) Push(port, *reply);
        module->ReplySent();
        return n;
    }
};

struct Procedure : ::testing::Test {
    ModuleLine lib;
    std::unique_ptr<line::Line> link;
    std::unique_ptr<Calibration> calibration;
    std::vector<QString> problems;

    void SetUp() override { ManualTime::enable(1000); }
    void TearDown() override {
        calibration.reset();
        link.reset();
        ManualTime::disable();
    }
    void Build(kv27::sim::ModuleConfig config) {
        config.id = 4660;
        lib.module = std::make_unique<kv27::sim::VirtualModule>(config, [] { return std::int64_t{ManualTime::now()}; });
        link = std::make_unique<line::Line>(lib);
        ASSERT_EQ(link->Open(kCom, kBaud, 0, 0), serial::cComm::Opened);
        calibration = std::make_unique<Calibration>(*link);
        CalibSettings s;
        s.stability.windowMs = kWindowMs;
        calibration->SetSettings(s);
        calibration->SetClock([] { return QDateTime(QDate(2026, 12, 14), QTime(13, 5, 9)); });
        QObject::connect(calibration.get(), &Calibration::Problem, [this](const QString& t) { problems.push_back(t); });
    }
    void Start() {
        QString why;
        ASSERT_TRUE(calibration->Start(1, why)) << why.toStdString();
    }
    // Frames written to the module that change it.
    std::vector<std::string> Writes() {
        std::vector<std::string> w;
        for (const Bytes& f : lib.Written(kCom))
            if (f.size() > 1 && (f[1] == kv27::kFnWriteSingle || f[1] == kv27::kFnWriteMultiple)) w.push_back(HexOf(f));
        return w;
    }
    // Runs until the phase is reached, or the time is up.
    bool RunUntil(Calibration::Phase phase, int ms) {
        for (int t = 0; t < ms && calibration->CurrentPhase() != phase; t += 10) ManualTime::advance(10);
        return calibration->CurrentPhase() == phase;
    }
    bool StableWithin(int ms) {
        for (int t = 0; t < ms && !calibration->CanCompute(); t += 10) ManualTime::advance(10);
        return calibration->CanCompute();
    }
    // A module whose channel 2 reads 0.7 high against a reference of -20.0,
    // taken as far as the proposals.
    void ComputeChannel2ReadingHigh() {
        kv27::sim::ModuleConfig c;
        c.sensorErrors = {0, 7, 0, 0};
        Build(c);
        calibration->SetReferences({std::nullopt, std::int16_t{-200}, std::nullopt, std::nullopt});
        Start();
        ASSERT_TRUE(StableWithin(kLongMs));
        ASSERT_TRUE(calibration->Compute());
        ASSERT_TRUE(RunUntil(Calibration::Phase::Computed, 1000));
    }
};

TEST_F(Procedure, TrimsAChannelThatReadsHighWithOneWrite) {
    kv27::sim::ModuleConfig c;
    c.temperatures = {250, -200, 123, 0};
    c.sensorErrors = {0, 7, 0, 0};
    c.offsets = {0, 0, 5, 0};
    Build(c);
    calibration->SetReferences({std::nullopt, std::int16_t{-200}, std::int16_t{123}, std::nullopt});
    Start();
    EXPECT_TRUE(link->Exchange().Held());
    EXPECT_TRUE(RunUntil(Calibration::Phase::AsFound, 1000));
    EXPECT_EQ(calibration->Record().moduleId, 4660);
    // Not before a whole window has been heard.
    ManualTime::advance(kWindowMs - 1000);
    EXPECT_FALSE(calibration->CanCompute());
    ASSERT_TRUE(StableWithin(2000));
    ASSERT_TRUE(calibration->Compute());
    ASSERT_TRUE(RunUntil(Calibration::Phase::Computed, 1000));
    const auto& p = calibration->Proposals();
    EXPECT_EQ(p[1].verdict, Verdict::Proposed);
    EXPECT_DOUBLE_EQ(p[1].errorTenths, 7);
    EXPECT_EQ(p[1].newOffsetTenths, -7);
    EXPECT_EQ(p[2].currentOffsetTenths, 5);  // read from the module
    EXPECT_EQ(p[2].newOffsetTenths, 0);      // 12.3 + 0.5 read, reference 12.3
    EXPECT_EQ(p[0].verdict, Verdict::LeftOut);
    ManualTime::advance(kLongMs);
    EXPECT_TRUE(Writes().empty()) << "nothing written until asked";

    ASSERT_TRUE(calibration->Write());
    ASSERT_TRUE(RunUntil(Calibration::Phase::AsLeft, 1000));
    EXPECT_EQ(Writes(), std::vector<std::string>{"01 10 01 F4 00 04 08 00 00 FF F9 00 00 00 00 8E 2E"});
    EXPECT_EQ(lib.module->Offset(2), -7);
    EXPECT_EQ(lib.module->Offset(3), 0);
    EXPECT_FALSE(RunUntil(Calibration::Phase::Done, kWindowMs - 1000)) << "a new window after the write";
    ASSERT_TRUE(RunUntil(Calibration::Phase::Done, 2000));
    const CalibrationRecord& r = calibration->Record();
    EXPECT_EQ(r.channels[1].offsetBeforeTenths, 0);
    EXPECT_EQ(r.channels[1].offsetAfterTenths, std::optional<std::int16_t>(-7));
    EXPECT_EQ(r.channels[1].asFoundTenths, std::optional<double>(-193));
    EXPECT_EQ(r.channels[1].asLeftTenths, std::optional<double>(-200));
    EXPECT_EQ(r.channels[1].outcome, Outcome::Pass);
    EXPECT_EQ(r.channels[2].outcome, Outcome::Pass);
    EXPECT_EQ(r.channels[0].outcome, Outcome::LeftOut);
    EXPECT_TRUE(r.Passed());
    EXPECT_EQ(r.port, QStringLiteral("COM1"));
    EXPECT_EQ(r.baud, kBaud);
    EXPECT_EQ(r.lineSettings, QStringLiteral("8-N-1"));
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(Writes().size(), 1u);

    calibration->Stop();
    EXPECT_FALSE(link->Exchange().Held());
}

// One module at a time: never the broadcast address, never a reserved one.
TEST_F(Procedure, OnlyOneStation) {
    Build({});
    for (const int station : {0, 248, 255}) {
        QString why;
        EXPECT_FALSE(calibration->Start(static_cast<std::uint8_t>(station), why)) << station;
        EXPECT_TRUE(why.contains(QStringLiteral("247"))) << why.toStdString();
        EXPECT_FALSE(link->Exchange().Held());
    }
    ManualTime::advance(kLongMs);
    EXPECT_TRUE(lib.Written(kCom).empty());
}

// Never stable, so nothing to compute: a channel in error, a module that
// does not answer, a reference the readings wander around.
TEST_F(Procedure, WhatNeverSettles) {
    struct Case {
        const char* what;
        bool errorOnChannel3;
        bool silent;
        bool noise;
        const char* says;  // what keeps it from settling, once it has waited three windows
    };
    const Case cases[] = {
        {"channel in error", true, false, false, "读数有错误标记或无应答"},
        {"no answers", false, true, false, "读数有错误标记或无应答"},
        {"readings scatter beyond the spread", false, false, true, "超过最大波动 0.10 °C"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        kv27::sim::ModuleConfig c;
        c.errorChannels = {false, false, k.errorOnChannel3, false};
        // ±0.5 °C: under this seed and clock no five polls in a row lie within a tenth.
        if (k.noise) c.noise = kv27::sim::NoiseConfig{5, 1};
        lib.silent = k.silent;
        Build(c);
        calibration->SetReferences({std::nullopt, std::nullopt, std::int16_t{123}, std::nullopt});
        Start();
        EXPECT_FALSE(StableWithin(kLongMs));
        EXPECT_FALSE(calibration->Compute());
        EXPECT_EQ(calibration->Channel(2).inError, k.errorOnChannel3);
        const StabilitySettings& settings = calibration->Settings().stability;
        ASSERT_TRUE(Stuck(calibration->Channel(2), settings));
        const QString why = StuckText(2, calibration->Channel(2), settings);
        EXPECT_TRUE(why.contains(QString::fromUtf8(k.says))) << why.toStdString();
        EXPECT_EQ(!problems.empty(), k.silent) << "a module that does not answer is named";
        EXPECT_TRUE(Writes().empty());
        calibration.reset();
        link.reset();
        lib.ports.clear();
        problems.clear();
    }
}

// The window shows each waiting channel's spread against the limit, and
// after three windows what keeps it from settling.
TEST_F(Procedure, TheWindowSaysWhatKeepsAChannelWaiting) {
    kv27::sim::ModuleConfig c;
    c.noise = kv27::sim::NoiseConfig{2, 1};  // ±0.2 °C
    Build(c);
    CalibWindow window(*link, [] { return std::optional<std::uint8_t>(1); });
    window.findChild<QSpinBox*>(QStringLiteral("calibWindowS"))->setValue(kWindowMs / 1000);
    window.findChild<QLineEdit*>(QStringLiteral("calibReference3"))->setText(QStringLiteral("12.3"));
    window.show();
    ManualTime::advance(kWindowMs);
    EXPECT_TRUE(window.Cell(2, CalibWindow::kSpread).endsWith(QStringLiteral(" > 0.10")))
        << window.Cell(2, CalibWindow::kSpread).toStdString();
    EXPECT_TRUE(window.Cell(0, CalibWindow::kSpread).endsWith(QStringLiteral(" > 0.10")))
        << "every channel shows its spread";
    EXPECT_FALSE(window.Status().contains(QString::fromUtf8("仍未稳定"))) << window.Status().toStdString();

    ManualTime::advance(kStuckWindows * kWindowMs);
    const QString status = window.Status();
    EXPECT_TRUE(status.contains(QString::fromUtf8("通道3 已等待 3 个稳定窗口 (每个 5 秒) 仍未稳定")))
        << status.toStdString();
    EXPECT_TRUE(status.contains(QString::fromUtf8("超过最大波动 0.10 °C"))) << status.toStdString();
    EXPECT_FALSE(status.contains(QString::fromUtf8("通道1 "))) << "a channel left out is not judged";
    window.close();
}

// Beside the main window on a small screen the window shrinks and scrolls
// rather than covering the buttons, but never below its channels' table.
TEST_F(Procedure, TheWindowFitsTheRoomBesideTheMainWindow) {
    Build({});
    CalibWindow window(*link, [] { return std::optional<std::uint8_t>(1); });
    EXPECT_GE(window.width(), 900) << "where there is room, it opens at its full size";
    // Shrunk, it keeps the channels' table whole and still stands beside the
    // main window (456 wide) on a 1366 x 768 screen.
    EXPECT_LE(window.minimumSizeHint().width(), 1366 - 456 - 8 - 2);
    EXPECT_LE(window.minimumSizeHint().height(), 400);
    auto* reference = window.findChild<QLineEdit*>(QStringLiteral("calibReference4"));
    ASSERT_NE(reference, nullptr);
    window.resize(window.minimumSizeHint());
    window.show();
    const QRect shown = reference->visibleRegion().boundingRect();
    EXPECT_EQ(shown.size(), reference->size()) << "the last channel's reference, whole at the smallest size";
    window.hide();
    EXPECT_NE(window.findChild<QLineEdit*>(QStringLiteral("calibReference3")), nullptr);
}

TEST_F(Procedure, RefusesAnOffsetBeyondTheRegister) {
    kv27::sim::ModuleConfig c;
    c.sensorErrors = {130, 0, 0, 0};
    Build(c);
    calibration->SetReferences({std::int16_t{250}, std::nullopt, std::nullopt, std::nullopt});
    Start();
    ASSERT_TRUE(StableWithin(kLongMs));
    ASSERT_TRUE(calibration->Compute());
    ASSERT_TRUE(RunUntil(Calibration::Phase::Computed, 1000));
    EXPECT_EQ(calibration->Proposals()[0].verdict, Verdict::OutOfRange);
    EXPECT_EQ(calibration->Proposals()[0].proposedTenths, -130);
    EXPECT_FALSE(calibration->CanWrite()) << "nothing left to write";
    EXPECT_FALSE(calibration->Write());
    EXPECT_TRUE(Writes().empty());
}

TEST_F(Procedure, AWriteTheModuleDidNotKeepFails) {
    kv27::sim::ModuleConfig c;
    c.sensorErrors = {0, 7, 0, 0};
    Build(c);
    lib.ignoreWrites = true;
    calibration->SetReferences({std::nullopt, std::int16_t{-200}, std::nullopt, std::nullopt});
    Start();
    ASSERT_TRUE(StableWithin(kLongMs));
    ASSERT_TRUE(calibration->Compute());
    ASSERT_TRUE(RunUntil(Calibration::Phase::Computed, 1000));
    ASSERT_TRUE(calibration->Write());
    ASSERT_TRUE(RunUntil(Calibration::Phase::Done, kLongMs));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_TRUE(problems[0].contains(QStringLiteral("2")));
    const ChannelRecord& ch2 = calibration->Record().channels[1];
    EXPECT_EQ(ch2.offsetAfterTenths, std::optional<std::int16_t>(0));
    EXPECT_EQ(ch2.outcome, Outcome::Fail);
    EXPECT_FALSE(calibration->Record().Passed());
}

// Stopping mid-way, or losing the line, writes nothing and frees the line.
TEST_F(Procedure, LeavingOrLosingTheLineWritesNothing) {
    for (const bool lose : {false, true}) {
        SCOPED_TRACE(lose ? "line lost" : "stopped");
        ASSERT_NO_FATAL_FAILURE(ComputeChannel2ReadingHigh());
        if (lose) {
            lib.gone.insert(kCom);
            ManualTime::advance(kLongMs);
            EXPECT_FALSE(problems.empty());
        } else {
            calibration->Stop();
        }
        EXPECT_EQ(calibration->CurrentPhase(), Calibration::Phase::Idle);
        EXPECT_FALSE(calibration->Write());
        EXPECT_FALSE(link->Exchange().Held());
        EXPECT_TRUE(Writes().empty());
        calibration.reset();
        link.reset();
        lib.ports.clear();
        lib.gone.clear();
        problems.clear();
    }
}

// A line lost after the write must not be reported as if nothing had been
// written: the module holds the new offsets while the record has no as left.
TEST_F(Procedure, ALineLostAfterTheWriteSaysTheOffsetsWereWritten) {
    ASSERT_NO_FATAL_FAILURE(ComputeChannel2ReadingHigh());
    ASSERT_TRUE(calibration->Write());
    ASSERT_TRUE(RunUntil(Calibration::Phase::AsLeft, 1000));
    EXPECT_EQ(lib.module->Offset(2), -7);
    lib.gone.insert(kCom);
    ManualTime::advance(kLongMs);
    EXPECT_EQ(calibration->CurrentPhase(), Calibration::Phase::Idle);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], QStringLiteral("线路已断开, 校准已停止, 新偏移已经写入, 没有记录校准后的读数"));
}

}  // namespace
