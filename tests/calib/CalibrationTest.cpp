// The procedure on a scripted line under the manual clock: a virtual module
// answers every request at once, and every window and deadline is exact.
#include "FakeSerialLibrary.h"
#include "VirtualModule.h"
#include "calib/Calibration.h"
#include "calib/CertificateData.h"
#include "calib/Settling.h"
#include "calib/view/CalibWindow.h"
#include "line/Exchange.h"
#include "line/Line.h"
#include "platform/ManualTime.h"
#include "platform/Timer.h"
#include "serial/cComm.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <memory>

using namespace calib;
using platform::ManualTime;

namespace {

constexpr int kCom = 1;
constexpr int kBaud = 9600;
constexpr int kWindowMs = 5000;
// A generous upper bound for the waits; under the manual clock it costs only loop steps, not real
// time.
constexpr int kLongMs = 60'000;

// A module on the scripted line. `ignoreWrites` answers a write as done but
// keeps the old offsets, as a module whose registers are protected might.
class ModuleLine : public FakeSerialLibrary {
public:
    // With no module, nothing ever answers; silent keeps a module configured but drops its
    // replies.
    std::unique_ptr<kv27::sim::VirtualModule> module;
    bool silent = false;
    bool ignoreWrites = false;

    int sio_write(int port, const char* buf, int len) override {
        // The base class records the frame first, so Written() sees every request, answered or
        // not.
        const int n = FakeSerialLibrary::sio_write(port, buf, len);
        if (n <= 0 || silent || !module) return n;
        Bytes frame(buf, buf + len);
        // A multiple-register write is handled by a throwaway copy, so the reply reports success
        // while the real module keeps its old offsets; ReplySent is then not called on the real
        // module.
        if (ignoreWrites && frame.size() > 1 && frame[1] == kv27::kFnWriteMultiple) {
            auto copy = std::make_unique<kv27::sim::VirtualModule>(*module);
            auto reply = copy->Handle(frame);
            if (reply) Push(port, *reply);
            return n;
        }
        // The reply is queued on the port for the line to read, and only then is the module told
        // its reply was sent.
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
    // The references of every visit, as the tool's --reference gives them.
    std::array<std::optional<std::int16_t>, 4> references{};

    // From here on, time moves only when the test advances ManualTime, so windows and deadlines
    // fall exactly where the test puts them.
    void SetUp() override { ManualTime::enable(1000); }
    // The calibration is destroyed before the line it uses, and both before the manual clock is
    // switched off.
    void TearDown() override {
        calibration.reset();
        link.reset();
        ManualTime::disable();
    }
    void Build(kv27::sim::ModuleConfig config) {
        config.id = 4660;
        // The module reads the same manual clock, so its readings over time move in step with the
        // procedure's polls.
        lib.module = std::make_unique<kv27::sim::VirtualModule>(config, [] { return std::int64_t{ManualTime::now()}; });
        link = std::make_unique<line::Line>(lib);
        ASSERT_EQ(link->Open(kCom, kBaud, 0, 0), serial::cComm::Opened);
        calibration = std::make_unique<Calibration>(*link);
        CalibSettings s;
        s.stability.windowMs = kWindowMs;
        calibration->SetSettings(s, PointSettings{});
        // As the window at the current temperature: the technician takes and writes.
        calibration->SetSteering({true, true});
        // A fixed clock makes every run record the same time.
        calibration->SetClock([] { return QDateTime(QDate(2026, 12, 14), QTime(13, 5, 9)); });
        QObject::connect(calibration.get(), &Calibration::Problem, [this](const QString& t) { problems.push_back(t); });
        // The procedure is handed references each time it asks, so a test sets references before
        // Start.
        QObject::connect(calibration.get(), &Calibration::Asking, [this] { calibration->SetReferences(references); });
    }
    void Start() {
        QString why;
        // Station 1 with no list of points means one point at the current temperature; if Start
        // refuses, why is printed.
        ASSERT_TRUE(calibration->Start(1, {}, why)) << why.toStdString();
    }
    // Frames written to the module that change it.
    std::vector<std::string> Writes() {
        std::vector<std::string> w;
        // These are the frames actually written to the fake port, so a write still counts when
        // ignoreWrites keeps the module from keeping it.
        for (const Bytes& f : lib.Written(kCom))
            if (f.size() > 1 && (f[1] == kv27::kFnWriteSingle || f[1] == kv27::kFnWriteMultiple)) w.push_back(HexOf(f));
        return w;
    }
    // Runs until the phase is reached, or the time is up.
    bool RunUntil(Calibration::Phase phase, int ms) {
        // Steps of 10 ms make ms an upper bound; the result says whether the phase was reached, so
        // a test can also assert that it was not.
        for (int t = 0; t < ms && calibration->CurrentPhase() != phase; t += 10) ManualTime::advance(10);
        return calibration->CurrentPhase() == phase;
    }
    bool StableWithin(int ms) {
        for (int t = 0; t < ms && !calibration->CanTake(); t += 10) ManualTime::advance(10);
        return calibration->CanTake();
    }
    // channel here is 0-based: Proposal(1) is channel 2.
    const Adjustment& Proposal(int channel) const { return calibration->Record().channels[channel].adjustment; }
    const PointChannel& AtThePoint(int channel) const { return calibration->Record().points.front().channels[channel]; }
    // A module whose channel 2 reads 0.7 high against a reference of -20.0,
    // taken as far as the proposals.
    void ComputeChannel2ReadingHigh() {
        kv27::sim::ModuleConfig c;
        // Sensor errors are in tenths: 7 makes channel 2 read 0.7 high; its reference of -200 is
        // -20.0 °C.
        c.sensorErrors = {0, 7, 0, 0};
        Build(c);
        references = {std::nullopt, std::int16_t{-200}, std::nullopt, std::nullopt};
        Start();
        ASSERT_TRUE(StableWithin(kLongMs));
        ASSERT_TRUE(calibration->Take());
        ASSERT_TRUE(RunUntil(Calibration::Phase::Computed, 1000));
    }
};

TEST_F(Procedure, TrimsAChannelThatReadsHighWithOneWrite) {
    kv27::sim::ModuleConfig c;
    c.temperatures = {250, -200, 123, 0};
    c.sensorErrors = {0, 7, 0, 0};
    // Channel 3 starts with an offset of +5, so it reads 12.8 against 12.3 and needs its offset
    // brought back to 0.
    c.offsets = {0, 0, 5, 0};
    Build(c);
    references = {std::nullopt, std::int16_t{-200}, std::int16_t{123}, std::nullopt};
    Start();
    EXPECT_TRUE(link->Exchange().Held());
    EXPECT_TRUE(RunUntil(Calibration::Phase::Settling, 1000));
    EXPECT_EQ(calibration->Record().moduleId, 4660);
    // Not before a whole window has been heard.
    ManualTime::advance(kWindowMs - 1000);
    EXPECT_FALSE(calibration->CanTake());
    ASSERT_TRUE(StableWithin(2000));
    ASSERT_TRUE(calibration->Take());
    ASSERT_TRUE(RunUntil(Calibration::Phase::Computed, 1000));
    EXPECT_EQ(Proposal(1).action, Action::Adjust);
    EXPECT_DOUBLE_EQ(*AtThePoint(1).asFound.ErrorTenths(), 7);
    EXPECT_EQ(Proposal(1).newOffsetTenths, -7);
    EXPECT_EQ(Proposal(2).currentOffsetTenths, 5);  // read from the module
    EXPECT_EQ(Proposal(2).newOffsetTenths, 0);      // 12.3 + 0.5 read, reference 12.3
    EXPECT_EQ(Proposal(0).action, Action::LeftOut);
    // Channel 1 has no reference, so the point's nominal value is channel 2's -200.
    EXPECT_EQ(calibration->Record().points.front().nominalTenths, -200) << "the point: the first reference";
    // A whole minute at Computed must not lead to a write of its own.
    ManualTime::advance(kLongMs);
    EXPECT_TRUE(Writes().empty()) << "nothing written until asked";

    ASSERT_TRUE(calibration->Write());
    ASSERT_TRUE(RunUntil(Calibration::Phase::Settling, 1000));
    // After the write the procedure waits again at the same point to measure the as-left readings.
    EXPECT_TRUE(calibration->VisitAsLeft());
    EXPECT_EQ(Writes(), std::vector<std::string>{"01 10 01 F4 00 04 08 00 00 FF F9 00 00 00 00 8E 2E"});
    // Offset() is 1-based: Offset(2) is channel 2, now -7; channel 3's +5 has become 0.
    EXPECT_EQ(lib.module->Offset(2), -7);
    EXPECT_EQ(lib.module->Offset(3), 0);
    // The write starts a new stability window, so Done cannot come before another 5000 ms.
    EXPECT_FALSE(RunUntil(Calibration::Phase::Done, kWindowMs - 1000)) << "a new window after the write";
    ASSERT_TRUE(RunUntil(Calibration::Phase::Done, 2000));
    const CalibrationRecord& r = calibration->Record();
    EXPECT_EQ(r.channels[1].adjustment.currentOffsetTenths, 0);
    EXPECT_EQ(r.channels[1].offsetAfterTenths, std::optional<std::int16_t>(-7));
    // The as-found mean is -200 + 7 = -193; after the -7 offset the as-left mean is -200.
    EXPECT_EQ(AtThePoint(1).asFound.meanTenths, std::optional<double>(-193));
    EXPECT_EQ(AtThePoint(1).asLeft.meanTenths, std::optional<double>(-200));
    EXPECT_EQ(r.channels[1].conclusion, Conclusion::Pass);
    EXPECT_EQ(r.channels[2].conclusion, Conclusion::Pass);
    EXPECT_EQ(r.channels[0].conclusion, Conclusion::LeftOut);
    // The seal is 64 hex characters, the length of a SHA-256 digest.
    EXPECT_EQ(r.sha256.size(), 64) << "sealed as it ends";
    const QString sealed = r.sha256;
    CalibSettings looser;
    looser.toleranceTenths = 9;
    // Looser settings given after the end must change neither the record's tolerance of 2 nor its
    // seal, which is recomputed from the certified data and compared.
    calibration->SetSettings(looser, PointSettings{9, 4, {}, true});
    EXPECT_EQ(r.settings.toleranceTenths, 2) << "the rules it was judged by stay";
    EXPECT_EQ(Sha256Hex(CertifiedData(r)), sealed);
    EXPECT_TRUE(r.Passed());
    // COM1 comes from kCom and 9600 from kBaud.
    EXPECT_EQ(r.port, QStringLiteral("COM1"));
    EXPECT_EQ(r.baud, kBaud);
    EXPECT_EQ(r.lineSettings, QStringLiteral("8-N-1"));
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(Writes().size(), 1u);

    calibration->Stop();
    // Stop gives the line back.
    EXPECT_FALSE(link->Exchange().Held());
}

// One module at a time: never the broadcast address, never a reserved one.
TEST_F(Procedure, OnlyOneStation) {
    Build({});
    // 0, 248 and 255 lie outside 1 to 247; each refusal must name 247 and leave the line free.
    for (const int station : {0, 248, 255}) {
        QString why;
        EXPECT_FALSE(calibration->Start(static_cast<std::uint8_t>(station), {}, why)) << station;
        EXPECT_TRUE(why.contains(QStringLiteral("247"))) << why.toStdString();
        EXPECT_FALSE(link->Exchange().Held());
    }
    ManualTime::advance(kLongMs);
    // Even after a minute, no frame at all went out.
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
        // Only channel 3 (index 2) gets a reference, so it is the channel judged; errorChannels
        // marks it in error in the first case.
        c.errorChannels = {false, false, k.errorOnChannel3, false};
        // ±0.5 °C: under this seed and clock no five polls in a row lie within a tenth.
        if (k.noise) c.noise = kv27::sim::NoiseConfig{5, 1};
        lib.silent = k.silent;
        Build(c);
        references = {std::nullopt, std::nullopt, std::int16_t{123}, std::nullopt};
        Start();
        // A minute is twelve 5 s windows, well beyond the point where Stuck reports a channel.
        EXPECT_FALSE(StableWithin(kLongMs));
        EXPECT_FALSE(calibration->Take());
        EXPECT_EQ(calibration->Channel(2).inError, k.errorOnChannel3);
        const StabilitySettings& settings = calibration->Settings().stability;
        ASSERT_TRUE(Stuck(calibration->Channel(2), settings));
        const QString why = StuckText(2, calibration->Channel(2), settings);
        EXPECT_TRUE(why.contains(QString::fromUtf8(k.says))) << why.toStdString();
        // Only the silent module raises a Problem; an error flag or scatter just keeps the channel
        // waiting.
        EXPECT_EQ(!problems.empty(), k.silent) << "a module that does not answer is named";
        EXPECT_TRUE(Writes().empty());
        // Each case builds its own calibration on a fresh line, so everything left by the previous
        // case is cleared here.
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
    // The spin box takes seconds: 5000 ms gives 5.
    window.findChild<QSpinBox*>(QStringLiteral("calibWindowS"))->setValue(kWindowMs / 1000);
    window.findChild<QLineEdit*>(QStringLiteral("calibReference3"))->setText(QStringLiteral("12.3"));
    window.show();
    // After one whole window, each channel's spread cell shows its spread against the 0.10 limit,
    // even channel 1, which has no reference.
    ManualTime::advance(kWindowMs);
    EXPECT_TRUE(window.Cell(2, CalibWindow::kSpread).endsWith(QStringLiteral(" > 0.10")))
        << window.Cell(2, CalibWindow::kSpread).toStdString();
    EXPECT_TRUE(window.Cell(0, CalibWindow::kSpread).endsWith(QStringLiteral(" > 0.10")))
        << "every channel shows its spread";
    EXPECT_FALSE(window.Status().contains(QString::fromUtf8("仍未稳定"))) << window.Status().toStdString();

    // After kStuckWindows more windows, the status names channel 3, the number of windows and
    // their length, and says the spread is beyond 0.10 °C.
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
    // The window opens at 900 wide or more when the screen has room.
    EXPECT_GE(window.width(), 900) << "where there is room, it opens at its full size";
    // Shrunk, it keeps the channels' table whole and still stands beside the
    // main window (456 wide) on a 1366 x 768 screen.
    EXPECT_LE(window.minimumSizeHint().width(), 1366 - 456 - 8 - 2);
    EXPECT_LE(window.minimumSizeHint().height(), 400);
    auto* reference = window.findChild<QLineEdit*>(QStringLiteral("calibReference4"));
    ASSERT_NE(reference, nullptr);
    window.resize(window.minimumSizeHint());
    window.show();
    // The region of the last reference box that is visible must be its whole size, so at the
    // minimum size the table still shows every channel.
    const QRect shown = reference->visibleRegion().boundingRect();
    EXPECT_EQ(shown.size(), reference->size()) << "the last channel's reference, whole at the smallest size";
    window.hide();
    EXPECT_NE(window.findChild<QLineEdit*>(QStringLiteral("calibReference3")), nullptr);
}

TEST_F(Procedure, RefusesAnOffsetBeyondTheRegister) {
    kv27::sim::ModuleConfig c;
    // An error of 130 tenths asks for an offset of -130, which the procedure marks OutOfRange and
    // will not write.
    c.sensorErrors = {130, 0, 0, 0};
    Build(c);
    references = {std::int16_t{250}, std::nullopt, std::nullopt, std::nullopt};
    Start();
    ASSERT_TRUE(StableWithin(kLongMs));
    ASSERT_TRUE(calibration->Take());
    ASSERT_TRUE(RunUntil(Calibration::Phase::Computed, 1000));
    EXPECT_EQ(Proposal(0).action, Action::OutOfRange);
    EXPECT_EQ(Proposal(0).proposedTenths, -130);
    // With the only referenced channel out of range there is nothing to write, so Write is refused
    // and no frame goes out.
    EXPECT_FALSE(calibration->CanWrite()) << "nothing left to write";
    EXPECT_FALSE(calibration->Write());
    EXPECT_TRUE(Writes().empty());
}

TEST_F(Procedure, AWriteTheModuleDidNotKeepFails) {
    kv27::sim::ModuleConfig c;
    c.sensorErrors = {0, 7, 0, 0};
    Build(c);
    // The module answers the write as done but keeps its offsets, so the read-back still shows 0.
    lib.ignoreWrites = true;
    references = {std::nullopt, std::int16_t{-200}, std::nullopt, std::nullopt};
    Start();
    ASSERT_TRUE(StableWithin(kLongMs));
    ASSERT_TRUE(calibration->Take());
    ASSERT_TRUE(RunUntil(Calibration::Phase::Computed, 1000));
    ASSERT_TRUE(calibration->Write());
    ASSERT_TRUE(RunUntil(Calibration::Phase::Done, kLongMs));
    // Exactly one Problem is raised, and it names channel 2; the record shows offset 0 after the
    // write and fails.
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_TRUE(problems[0].contains(QStringLiteral("2")));
    const ChannelSummary& ch2 = calibration->Record().channels[1];
    EXPECT_EQ(ch2.offsetAfterTenths, std::optional<std::int16_t>(0));
    EXPECT_EQ(ch2.conclusion, Conclusion::Fail);
    EXPECT_FALSE(calibration->Record().Passed());
}

// Stopping mid-way, or losing the line, writes nothing and frees the line.
TEST_F(Procedure, LeavingOrLosingTheLineWritesNothing) {
    for (const bool lose : {false, true}) {
        SCOPED_TRACE(lose ? "line lost" : "stopped");
        ASSERT_NO_FATAL_FAILURE(ComputeChannel2ReadingHigh());
        if (lose) {
            // Marking the port gone makes the line lose the module; a minute later a Problem must
            // have been raised.
            lib.gone.insert(kCom);
            ManualTime::advance(kLongMs);
            EXPECT_FALSE(problems.empty());
        } else {
            calibration->Stop();
        }
        EXPECT_EQ(calibration->CurrentPhase(), Calibration::Phase::Idle);
        // In both cases the procedure ends Idle, refuses Write and frees the line without a write.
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
    ASSERT_TRUE(RunUntil(Calibration::Phase::Settling, 1000));
    EXPECT_TRUE(calibration->VisitAsLeft());
    EXPECT_EQ(lib.module->Offset(2), -7);
    // The port is lost after the module already holds -7, so the single Problem must say the new
    // offsets were written and no as-left readings were recorded.
    lib.gone.insert(kCom);
    ManualTime::advance(kLongMs);
    EXPECT_EQ(calibration->CurrentPhase(), Calibration::Phase::Idle);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], QStringLiteral("线路已断开, 校准已停止, 新偏移已经写入, 没有记录校准后的读数"));
}

// The one calibration as one table, through the window: one point at the
// current temperature, several points, a gain error, a channel within the
// adjustment limit. The tool runs the same table (CtlPointsTest).
TEST_F(Procedure, OneCalibrationThroughTheWindow) {
    struct Case {
        const char* what;
        // An empty list means one point at the current temperature, where the references are typed
        // once before showing the window.
        const char* points;  // empty: the current temperature
        std::array<std::int16_t, 4> sensorErrors;
        std::array<std::int32_t, 4> gainPpm;
        // Only channels 1 and 2 get references, so only their actions and conclusions are listed.
        std::array<Action, 2> actions;  // channels 1 and 2 take part
        std::array<Conclusion, 2> conclusions;
        std::array<std::int16_t, 2> offsets;  // the module's afterwards
        std::size_t writes;
    };
    constexpr auto kAdjust = Action::Adjust;
    constexpr auto kNone = Action::NoAdjustment;
    constexpr auto kPass = Conclusion::Pass;
    const Case cases[] = {
        {"one point", "", {0, 7, 0, 0}, {}, {kNone, kAdjust}, {kPass, kPass}, {0, -7}, 1},
        {"several points", "0,50", {4, 0, 0, 0}, {}, {kAdjust, kNone}, {kPass, kPass}, {-4, 0}, 1},
        {"a gain error", "0,100", {}, {0, 5000, 0, 0}, {kNone, Action::Repair}, {kPass, Conclusion::Fail}, {0, 0}, 0},
        {"within the adjustment limit", "", {1, 0, 0, 0}, {}, {kNone, kNone}, {kPass, kPass}, {0, 0}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        kv27::sim::ModuleConfig c;
        c.sensorErrors = k.sensorErrors;
        c.gainPpm = k.gainPpm;
        Build(c);
        CalibWindow window(*link, [] { return std::optional<std::uint8_t>(1); });
        window.findChild<QSpinBox*>(QStringLiteral("calibWindowS"))->setValue(kWindowMs / 1000);
        window.Preset(QString::fromLatin1(k.points));
        const bool atCurrent = QString::fromLatin1(k.points).isEmpty();
        const auto type = [&](const QString& one, const QString& two) {
            window.findChild<QLineEdit*>(QStringLiteral("calibReference1"))->setText(one);
            window.findChild<QLineEdit*>(QStringLiteral("calibReference2"))->setText(two);
        };
        if (atCurrent) type(QStringLiteral("25.0"), QStringLiteral("-20.0"));
        window.show();
        // A button is clicked only while enabled, so each pass can try every button as a
        // technician would.
        const auto click = [&](const char* name) {
            QPushButton* b = window.findChild<QPushButton*>(QString::fromLatin1(name));
            if (b->isEnabled()) b->click();
        };
        Calibration& p = window.Procedure();
        // At most ten minutes of manual time in 10 ms steps; each pass either answers a visit or
        // lets compute and write run whenever they become available.
        for (int t = 0; t < 10 * kLongMs && p.CurrentPhase() != Calibration::Phase::Done; t += 10) {
            if (!atCurrent && p.CurrentPhase() == Calibration::Phase::Asking) {
                // At each visit the module's bath is moved to the point and both references are
                // typed with that value before Take.
                lib.module->SetBath(p.VisitPoint());
                type(Degrees(p.VisitPoint()), Degrees(p.VisitPoint()));
                click("calibTake");
            }
            click("calibCompute");
            click("calibWrite");
            ManualTime::advance(10);
        }
        ASSERT_EQ(p.CurrentPhase(), Calibration::Phase::Done) << window.Status().toStdString();
        const CalibrationRecord& r = p.Record();
        for (std::size_t ch = 0; ch < 2; ++ch) {
            EXPECT_EQ(r.channels[ch].adjustment.action, k.actions[ch]) << ch;
            EXPECT_EQ(r.channels[ch].conclusion, k.conclusions[ch]) << ch;
            EXPECT_EQ(lib.module->Offset(static_cast<int>(ch + 1)), k.offsets[ch]) << ch;
        }
        EXPECT_EQ(r.channels[2].conclusion, Conclusion::LeftOut);
        EXPECT_EQ(Writes().size(), k.writes);
        // One point at the current temperature, two when the list is "0,50" or "0,100".
        EXPECT_EQ(r.points.size(), atCurrent ? 1u : 2u);
        EXPECT_FALSE(window.Results().isEmpty());
        window.close();
        calibration.reset();
        link.reset();
        lib.ports.clear();
    }
}

}  // namespace
