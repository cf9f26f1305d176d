#include "Calibration.h"

#include "line/Lease.h"
#include "line/Line.h"
#include "line/Sequence.h"
#include "platform/TickCount.h"
#include "platform/Timer.h"
#include "protocol/Module1.h"
#include "protocol/RegisterMap.h"
#include "protocol/Station.h"
#include "serial/SerialLibrary.h"
#include "serial/cComm.h"
#include "Adjustment.h"

#include <cmath>

namespace calib {
namespace {

// A mean within the tolerance by this little still passes: the mean of
// tenths is exact, but its difference may not be.
constexpr double kToleranceSlack = 1e-9;

std::array<std::optional<std::int16_t>, 4> Values(const Bytes& reply) {
    std::array<std::optional<std::int16_t>, 4> values{};
    for (int ch = 1; ch <= kv27::kChannelCount; ++ch) {
        const auto v = kv27::SignedAt(reply, kv27::ChannelValueHigh(ch));
        if (v && !kv27::IsTemperatureError(*v)) values[static_cast<std::size_t>(ch - 1)] = v;
    }
    return values;
}

}  // namespace

Calibration::Calibration(line::Line& line, QObject* parent)
    : QObject(parent),
      line_(line),
      poll_(new platform::Timer(this)),
      clock_([] { return QDateTime::currentDateTime(); }) {
    connect(poll_, &platform::Timer::timeout, this, &Calibration::OnPollTimer);
}

Calibration::~Calibration() { Stop(); }

bool Calibration::Start(std::uint8_t station, QString& why) {
    Stop();
    // A broadcast would read whichever module answers first and write every
    // module on the line with offsets worked out for one of them.
    if (!kv27::StationAllowed(station, kv27::StationUse::Module)) {
        why = tr("校准只对一个模块: 请在主窗口的地址中填写 1 到 247 的站地址 (0 是广播)");
        return false;
    }
    if (!line_.PortOpen()) {
        why = tr("串口未打开!");
        return false;
    }
    lease_ = line_.Borrow(tr("校准"));
    if (!lease_) {
        why = line_.HeldMessage();
        return false;
    }
    station_ = station;
    const Attestation attestation = record_.attestation;
    record_ = {};
    record_.attestation = attestation;
    record_.station = station;
    proposals_ = {};
    sequence_ = std::make_unique<line::Sequence>(*lease_);
    connect(sequence_.get(), &line::Sequence::Sending, this, [this](const line::Request& r) { emit Sent(r.frame); });
    SetPhase(Phase::Starting);
    connect(lease_.get(), &line::Lease::LineLost, this, &Calibration::Lost);
    lease_->WhenReady([this] { OnReady(); });
    return true;
}

void Calibration::Stop() {
    poll_->stop();
    computing_ = false;
    sequence_.reset();
    lease_.reset();
    SetPhase(Phase::Idle);
}

void Calibration::SetSettings(const CalibSettings& settings) {
    const bool newPace = settings.pollMs != settings_.pollMs;
    settings_ = settings;
    for (Stability& s : channels_) s.SetSettings(settings.stability);
    if (newPace && poll_->enabled()) poll_->restart(settings_.pollMs);
}

void Calibration::SetReferences(const std::array<std::optional<std::int16_t>, 4>& referencesTenths) {
    // From the write on, the references are those the offsets were worked out from.
    if (phase_ == Phase::Writing || phase_ == Phase::AsLeft || phase_ == Phase::Done) return;
    if (referencesTenths == references_) return;
    references_ = referencesTenths;
    if (phase_ == Phase::Computed) {
        proposals_ = {};
        SetPhase(Phase::AsFound);
    }
}

StabilityState Calibration::Channel(int index) const {
    return channels_[static_cast<std::size_t>(index)].State(platform::GetTickCount());
}

bool Calibration::AllStable() const {
    bool any = false;
    for (int i = 0; i < kv27::kChannelCount; ++i) {
        if (!Chosen(i)) continue;
        if (!Channel(i).stable) return false;
        any = true;
    }
    return any;
}

bool Calibration::CanCompute() const {
    return (phase_ == Phase::AsFound || phase_ == Phase::Computed) && !computing_ && AllStable();
}

bool Calibration::CanWrite() const {
    if (phase_ != Phase::Computed) return false;
    for (const ChannelProposal& p : proposals_)
        if (p.verdict == Verdict::Proposed) return true;
    return false;
}

bool Calibration::Compute() {
    if (!CanCompute()) return false;
    // The means as the user saw them stable when asking.
    for (int i = 0; i < kv27::kChannelCount; ++i) {
        ChannelRecord& c = record_.channels[static_cast<std::size_t>(i)];
        c = {};
        c.referenceTenths = references_[static_cast<std::size_t>(i)];
        if (c.referenceTenths) c.asFoundTenths = Channel(i).meanTenths;
    }
    computing_ = true;
    Enqueue(kv27::ReadAllOffsets(station_), [this](QueryResult r, const Bytes& reply) { OnOffsets(r, reply); });
    return true;
}

bool Calibration::Write() {
    if (!CanWrite()) return false;
    for (std::size_t i = 0; i < written_.size(); ++i) written_[i] = proposals_[i].newOffsetTenths;
    SetPhase(Phase::Writing);
    Enqueue(kv27::WriteAllOffsets(station_, written_), [this](QueryResult r, const Bytes&) { OnWritten(r); });
    // Whatever the write's answer, the read-back says what the module now holds.
    Enqueue(kv27::ReadAllOffsets(station_), [this](QueryResult r, const Bytes& reply) { OnReadBack(r, reply); });
    return true;
}

QueryResult QueryResultOf(line::Outcome outcome) {
    switch (outcome) {
        case line::Outcome::Answered: return QueryResult::Answer;
        case line::Outcome::Exception: return QueryResult::Exception;
        case line::Outcome::NoAnswer:
        case line::Outcome::Garbled: return QueryResult::NoAnswer;
        default: return QueryResult::LineLost;
    }
}

line::Step QueryStep(Bytes request, std::function<void(const Bytes&)> heard, std::function<void()> lost,
                     std::function<void(QueryResult result, const Bytes& reply)> done) {
    line::Step step;
    step.request.frame = kv27::RequestFrame(std::move(request));
    step.goesOn = true;
    step.ended = [heard = std::move(heard), lost = std::move(lost), done = std::move(done)](const line::Result& r) {
        const QueryResult result = QueryResultOf(r.outcome);
        if (result == QueryResult::Answer || result == QueryResult::Exception) heard(r.reply);
        if (result == QueryResult::LineLost) {
            lost();
            return;
        }
        done(result, result == QueryResult::NoAnswer ? Bytes{} : r.reply);
    };
    return step;
}

void Calibration::Enqueue(Bytes request, Done done) {
    if (!sequence_) return;
    sequence_->Append(QueryStep(
        std::move(request), [this](const Bytes& reply) { emit Heard(reply); }, [this] { Lost(); }, std::move(done)));
}

void Calibration::OnReady() {
    if (!lease_ || lease_->Ended()) {
        Lost();
        return;
    }
    FillLine();
    RestartStability();
    poll_->restart(settings_.pollMs);
    OnPollTimer();
}

void Calibration::OnPollTimer() {
    if (!sequence_ || sequence_->Running()) return;
    if (phase_ == Phase::Starting) {
        Enqueue(kv27::ReadId(station_), [this](QueryResult r, const Bytes& reply) {
            const auto id = r == QueryResult::Answer ? kv27::UnsignedAt(reply, kv27::kSingleValueHigh) : std::nullopt;
            if (!id) {
                emit Problem(tr("站 %1 没有应答, 请检查地址和线路").arg(station_));
                return;
            }
            record_.moduleId = *id;
            SetPhase(Phase::AsFound);
            RestartStability();
            OnPollTimer();
        });
        return;
    }
    Enqueue(kv27::ReadAllTemperatures(station_), [this](QueryResult r, const Bytes& reply) { OnPolled(r, reply); });
}

void Calibration::OnPolled(QueryResult result, const Bytes& reply) {
    const platform::Tick now = platform::GetTickCount();
    // A refusal or silence counts against every channel, as an error mark does against one.
    const auto values = result == QueryResult::Answer ? Values(reply) : std::array<std::optional<std::int16_t>, 4>{};
    for (std::size_t i = 0; i < channels_.size(); ++i) channels_[i].Add(now, values[i]);
    emit Polled();
    if (phase_ == Phase::AsLeft) CheckAsLeft();
}

void Calibration::OnOffsets(QueryResult result, const Bytes& reply) {
    computing_ = false;
    if (phase_ != Phase::AsFound && phase_ != Phase::Computed) return;
    std::array<std::int16_t, 4> offsets{};
    for (int ch = 1; ch <= kv27::kChannelCount; ++ch) {
        const auto v = result == QueryResult::Answer ? kv27::SignedAt(reply, kv27::ChannelValueHigh(ch)) : std::nullopt;
        if (!v) {
            emit Problem(tr("读取偏移失败, 请再按计算"));
            return;
        }
        offsets[static_cast<std::size_t>(ch - 1)] = *v;
    }
    record_.windowMs = settings_.stability.windowMs;
    record_.spreadTenths = settings_.stability.spreadTenths;
    record_.toleranceTenths = settings_.toleranceTenths;
    const double limitTenths = settings_.adjustmentLimitTenths.value_or(DefaultLimitTenths(settings_.toleranceTenths));
    for (std::size_t i = 0; i < proposals_.size(); ++i) {
        ChannelRecord& c = record_.channels[i];
        proposals_[i] = Propose({c.referenceTenths, c.asFoundTenths, offsets[i], limitTenths});
        c.verdict = proposals_[i].verdict;
        c.offsetBeforeTenths = offsets[i];
        if (c.referenceTenths && c.asFoundTenths) c.asFoundErrorTenths = proposals_[i].errorTenths;
    }
    SetPhase(Phase::Computed);
}

void Calibration::OnWritten(QueryResult result) {
    if (result == QueryResult::Exception) emit Problem(tr("模块拒绝了偏移的写入"));
    if (result == QueryResult::NoAnswer) emit Problem(tr("写入偏移没有应答, 以读回的偏移为准"));
}

void Calibration::OnReadBack(QueryResult result, const Bytes& reply) {
    QStringList differ;
    for (int ch = 1; ch <= kv27::kChannelCount; ++ch) {
        const auto i = static_cast<std::size_t>(ch - 1);
        const auto v = result == QueryResult::Answer ? kv27::SignedAt(reply, kv27::ChannelValueHigh(ch)) : std::nullopt;
        record_.channels[i].offsetAfterTenths = v;
        if (!v || *v != written_[i]) differ << QString::number(ch);
    }
    if (result != QueryResult::Answer)
        emit Problem(tr("读回偏移失败: 写入没有得到确认"));
    else if (!differ.isEmpty())
        emit Problem(tr("读回的偏移与写入的不同: 通道 %1").arg(differ.join(QStringLiteral(", "))));
    // The readings before the write belong to the old offsets.
    RestartStability();
    SetPhase(Phase::AsLeft);
}

void Calibration::CheckAsLeft() {
    if (!AllStable()) return;
    for (int i = 0; i < kv27::kChannelCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        ChannelRecord& c = record_.channels[k];
        if (!c.referenceTenths) {
            c.outcome = Outcome::LeftOut;
            continue;
        }
        c.asLeftTenths = Channel(i).meanTenths;
        c.asLeftErrorTenths = *c.asLeftTenths - *c.referenceTenths;
        const bool verified = c.offsetAfterTenths && *c.offsetAfterTenths == written_[k];
        const bool within = std::abs(*c.asLeftErrorTenths) <= settings_.toleranceTenths + kToleranceSlack;
        c.outcome = c.verdict == Verdict::Proposed && verified && within ? Outcome::Pass : Outcome::Fail;
    }
    record_.toleranceTenths = settings_.toleranceTenths;
    record_.when = clock_();
    SetPhase(Phase::Done);
}

void Calibration::RestartStability() {
    const platform::Tick now = platform::GetTickCount();
    for (Stability& s : channels_) {
        s.SetSettings(settings_.stability);
        s.Restart(now);
    }
}

void Calibration::SetPhase(Phase phase) {
    if (phase == phase_) return;
    phase_ = phase;
    emit PhaseChanged(phase);
}

void Calibration::Lost() {
    if (phase_ == Phase::Idle) return;
    // Once the write has gone out, the module holds the new offsets, or may:
    // saying nothing was written would leave a trimmed module uncertified.
    const Phase at = phase_;
    Stop();
    switch (at) {
        case Phase::Writing: emit Problem(tr("线路已断开, 校准已停止, 新偏移可能已经写入, 请重新读取偏移")); break;
        case Phase::AsLeft: emit Problem(tr("线路已断开, 校准已停止, 新偏移已经写入, 没有记录校准后的读数")); break;
        case Phase::Done: emit Problem(tr("线路已断开, 校准已停止, 结果已记录")); break;
        default: emit Problem(tr("线路已断开, 校准已停止, 没有写入任何偏移")); break;
    }
}

void Calibration::FillLine() {
    const line::PortInfo port = line_.Port();
    const serial::CommSettings& s = port.Settings();
    record_.port = portName_.isEmpty() ? QStringLiteral("COM%1").arg(s.PortNo) : portName_;
    record_.baud = port.Baudrate();
    record_.lineSettings = serial::CharFormatText(s);
}

}  // namespace calib
