/*
 * Runs one module's calibration as a chain of phases. Start borrows the line and the ID is polled.
 * Each visit then asks for references, settles until every chosen channel is stable, and records
 * the readings. After the last as-found point the offsets are read, planned, written and read back
 * before any as-left visits. Every request goes through Enqueue into the one Sequence on the
 * lease, and each answer's callback moves the phase on. Finish judges the record, adds drift and
 * seals it, while Stop and Lost bring everything back to Idle.
 */
#include "Calibration.h"

#include "CertificateData.h"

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

#include <QTimer>

#include <algorithm>

namespace calib {
namespace {

// A channel missing from the reply, or carrying an error mark, stays empty, and Stability then
// counts it as a missed reading.
std::array<std::optional<std::int16_t>, kv27::kChannelCount> Values(const Bytes& reply) {
    std::array<std::optional<std::int16_t>, kv27::kChannelCount> values{};
    for (int ch = 1; ch <= kv27::kChannelCount; ++ch) {
        const auto v = kv27::SignedAt(reply, kv27::ChannelValueHigh(ch));
        if (v && !kv27::IsTemperatureError(*v)) values[static_cast<std::size_t>(ch - 1)] = v;
    }
    return values;
}

// Unlike Values, this is all or nothing: a refusal, silence or any channel missing gives no
// offsets at all, so no plan or write is built on a partial read.
std::optional<std::array<std::int16_t, kv27::kChannelCount>> Offsets(QueryResult result, const Bytes& reply) {
    if (result != QueryResult::Answer) return std::nullopt;
    std::array<std::int16_t, kv27::kChannelCount> offsets{};
    for (int ch = 1; ch <= kv27::kChannelCount; ++ch) {
        const auto v = kv27::SignedAt(reply, kv27::ChannelValueHigh(ch));
        if (!v) return std::nullopt;
        offsets[static_cast<std::size_t>(ch - 1)] = *v;
    }
    return offsets;
}

}  // namespace

// Garbled counts the same as silence. Every outcome not listed counts as the line lost, which ends
// the calibration through the lost callback.
QueryResult QueryResultOf(line::Outcome outcome) {
    switch (outcome) {
        case line::Outcome::Answered: return QueryResult::Answer;
        case line::Outcome::Exception: return QueryResult::Exception;
        case line::Outcome::NoAnswer:
        case line::Outcome::Garbled: return QueryResult::NoAnswer;
        default: return QueryResult::LineLost;
    }
}

// Answers and refusals go to heard for display before done runs. A lost line calls only lost, so
// done never runs. Silence hands done empty bytes.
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

Calibration::Calibration(line::Line& line, QObject* parent)
    : QObject(parent),
      line_(line),
      poll_(new platform::Timer(this)),
      clock_([] { return QDateTime::currentDateTime(); }) {
    connect(poll_, &platform::Timer::timeout, this, &Calibration::OnPollTimer);
}

Calibration::~Calibration() { Stop(); }

// The record's rules follow the settings only until it is sealed. A running poll timer changes
// pace only when the interval really differs.
void Calibration::SetSettings(const CalibSettings& settings, const PointSettings& points) {
    const bool newPace = settings.pollMs != settings_.pollMs;
    settings_ = settings;
    // A sealed record keeps the rules it was judged by: its certificate and
    // its record's hash say them.
    if (phase_ != Phase::Done) {
        record_.settings = points;
        record_.windowMs = settings.stability.windowMs;
        record_.spreadTenths = settings.stability.spreadTenths;
    }
    for (Stability& s : channels_) s.SetSettings(settings.stability);
    if (newPace && poll_->enabled()) poll_->restart(settings_.pollMs);
}

// Checks run in order: station, number of points, port, then the lease. A failure returns false
// with the reason in why, after Stop has already left the phase at Idle.
bool Calibration::Start(std::uint8_t station, const std::vector<std::int16_t>& pointsTenths, QString& why) {
    Stop();
    // A broadcast would read whichever module answers first and write every
    // module on the line with offsets worked out for one of them.
    if (!kv27::StationAllowed(station, kv27::StationUse::Module)) {
        why = tr("校准只对一个模块: 请在主窗口的地址中填写 %1 到 %2 的站地址 (0 是广播)")
                  .arg(kv27::kFirstStation)
                  .arg(kv27::kLastStation);
        return false;
    }
    if (pointsTenths.size() > static_cast<std::size_t>(kMaxPoints)) {
        why = tr("最多 %1 个校准点").arg(kMaxPoints);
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
    // Only the settings, attestation and serial carry over from the last record; everything else
    // starts afresh.
    CalibrationRecord kept = std::move(record_);
    record_ = {};
    record_.settings = kept.settings;
    record_.attestation = kept.attestation;
    record_.serial = kept.serial;
    record_.station = station;
    record_.windowMs = settings_.stability.windowMs;
    record_.spreadTenths = settings_.stability.spreadTenths;
    atCurrent_ = pointsTenths.empty();
    for (const std::int16_t t : pointsTenths) record_.points.push_back(Point{t, false, {}});
    // With no points given, one point is taken at whatever the bath holds, and TakeVisit sets its
    // nominal from the first reference.
    if (atCurrent_) record_.points.push_back(Point{});
    references_ = {};
    visit_ = 0;
    wrote_ = false;
    DescribeLine();
    sequence_ = std::make_unique<line::Sequence>(*lease_);
    connect(sequence_.get(), &line::Sequence::Sending, this, [this](const line::Request& r) { emit Sent(r.frame); });
    connect(lease_.get(), &line::Lease::LineLost, this, &Calibration::Lost);
    SetPhase(Phase::Starting);
    // The lease may end while waiting for the line. When the line is ready, the first poll runs at
    // once instead of a poll interval later, and in Starting it queues the ID read.
    lease_->WhenReady([this] {
        if (!lease_ || lease_->Ended()) {
            Lost();
            return;
        }
        RestartStability();
        poll_->restart(settings_.pollMs);
        OnPollTimer();
    });
    return true;
}

// Clearing polling_ matters: a poll left marked as running would block every poll after the next
// Start.
void Calibration::Stop() {
    poll_->stop();
    polling_ = false;
    sequence_.reset();
    lease_.reset();
    SetPhase(Phase::Idle);
}

std::vector<std::size_t> Calibration::AsLeftPoints() const {
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < record_.points.size(); ++i)
        if (AsLeftAt(record_.settings, i, record_.points.size())) at.push_back(i);
    return at;
}

// Example: 3 points with as-left at points 0 and 2 give 5 visits, 0, 1 and 2 as found, then 0 and
// 2 again as left.
int Calibration::Visits() const { return static_cast<int>(record_.points.size() + AsLeftPoints().size()); }

bool Calibration::VisitAsLeft() const { return visit_ >= static_cast<int>(record_.points.size()); }

// Continuing the example, visit 3 maps to AsLeftPoints()[0] = point 0, and visit 4 maps to point
// 2.
std::size_t Calibration::VisitIndex() const {
    const auto n = static_cast<std::size_t>(visit_);
    return VisitAsLeft() ? AsLeftPoints()[n - record_.points.size()] : n;
}

// Before any points exist, or past the last visit, the answer is 0 rather than an index out of
// range.
std::int16_t Calibration::VisitPoint() const {
    if (record_.points.empty() || visit_ >= Visits()) return 0;
    return record_.points[VisitIndex()].nominalTenths;
}

void Calibration::Ask() {
    SetPhase(Phase::Asking);
    emit Asking(Visit(), Visits());
}

// References are accepted while asking or settling. After the computation, in take-by-hand mode
// and before any write, they step back one visit, so the last as-found point is taken again with
// the new references.
bool Calibration::SetReferences(const std::array<std::optional<std::int16_t>, kv27::kChannelCount>& referencesTenths) {
    if (phase_ == Phase::Computed && steering_.takeByHand && !wrote_) {
        // Another reference after the adjustment was worked out: that visit again.
        --visit_;
    } else if (phase_ != Phase::Asking && phase_ != Phase::Settling) {
        return false;
    }
    // Sending the same references while settling keeps the readings gathered so far.
    if (phase_ == Phase::Settling && referencesTenths == references_) return true;
    references_ = referencesTenths;
    // The readings so far may belong to a bath still moving to this point.
    RestartStability();
    SetPhase(Phase::Settling);
    Poll();
    return true;
}

StabilityState Calibration::Channel(int index) const {
    return channels_[static_cast<std::size_t>(index)].State(platform::GetTickCount());
}

// Only chosen channels count, and with none chosen the answer is false, so such a visit is never
// taken.
bool Calibration::AllStable() const {
    bool any = false;
    for (int i = 0; i < kv27::kChannelCount; ++i) {
        if (!Chosen(i)) continue;
        if (!Channel(i).stable) return false;
        any = true;
    }
    return any;
}

// Only as-found visits are taken by hand; OnPolled takes as-left visits on its own once all
// channels are stable.
bool Calibration::CanTake() const { return phase_ == Phase::Settling && !VisitAsLeft() && AllStable(); }

bool Calibration::Take() {
    if (!CanTake()) return false;
    TakeVisit();
    return true;
}

// Proceed still writes only when some channel's offset would really change; otherwise it moves
// straight on to the next visit.
bool Calibration::CanWrite() const {
    if (phase_ != Phase::Computed) return false;
    return std::any_of(record_.channels.begin(), record_.channels.end(), [](const ChannelSummary& c) {
        return c.adjustment.action == Action::Adjust || c.adjustment.action == Action::NoAdjustment;
    });
}

bool Calibration::Write() {
    if (!CanWrite()) return false;
    Proceed();
    return true;
}

// After Stop there is no sequence: the request is dropped and its done never runs.
void Calibration::Enqueue(Bytes request, Done done) {
    if (!sequence_) return;
    sequence_->Append(QueryStep(
        std::move(request), [this](const Bytes& reply) { emit Heard(reply); }, [this] { Lost(); }, std::move(done)));
}

// The ID read is queued only while the sequence is idle, so a silent module is asked once per tick
// and never stacks up requests.
void Calibration::OnPollTimer() {
    if (phase_ == Phase::Starting && sequence_ && !sequence_->Running())
        Enqueue(kv27::ReadId(station_), [this](QueryResult r, const Bytes& reply) { OnId(r, reply); });
    Poll();
}

void Calibration::Poll() {
    // One poll at a time, and only while a visit settles: none queues up
    // behind the write, nor behind another poll.
    if (!sequence_ || phase_ != Phase::Settling || polling_) return;
    polling_ = true;
    Enqueue(kv27::ReadAllTemperatures(station_), [this](QueryResult r, const Bytes& reply) {
        polling_ = false;
        OnPolled(r, reply);
    });
}

// The phase stays Starting, so the next tick asks for the ID again.
void Calibration::OnId(QueryResult result, const Bytes& reply) {
    const auto id = result == QueryResult::Answer ? kv27::UnsignedAt(reply, kv27::kSingleValueHigh) : std::nullopt;
    if (!id) {
        // Asked again at the next poll.
        emit Problem(tr("站 %1 没有应答, 请检查地址和线路").arg(station_));
        return;
    }
    record_.moduleId = *id;
    Ask();
}

void Calibration::OnPolled(QueryResult result, const Bytes& reply) {
    // An answer that arrives after the phase has moved on, such as after a take by hand, is
    // ignored.
    if (phase_ != Phase::Settling) return;
    const platform::Tick now = platform::GetTickCount();
    // A refusal or silence counts against every channel, as an error mark does against one.
    const auto values =
        result == QueryResult::Answer ? Values(reply) : std::array<std::optional<std::int16_t>, kv27::kChannelCount>{};
    for (std::size_t i = 0; i < channels_.size(); ++i) channels_[i].Add(now, values[i]);
    emit Polled();
    // As-left visits are taken on their own even in take-by-hand mode.
    if ((!steering_.takeByHand || VisitAsLeft()) && AllStable()) TakeVisit();
}

// References are stored for every channel, but the mean, deviation and sample count only for
// chosen ones. Example with 2 points and 1 as-left: after visit 2 the offsets are worked out, and
// after visit 3 the record is finished.
void Calibration::TakeVisit() {
    const bool asLeft = VisitAsLeft();
    Point& point = record_.points[VisitIndex()];
    if (atCurrent_ && !asLeft) {
        // At the current temperature: the point is where the first reference says the bath stands.
        const auto first = std::find_if(references_.begin(), references_.end(), [](const auto& r) { return r; });
        point.nominalTenths = **first;
    }
    for (int i = 0; i < kv27::kChannelCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        Reading reading;
        reading.referenceTenths = references_[k];
        if (Chosen(i)) {
            const StabilityState s = Channel(i);
            reading.meanTenths = s.meanTenths;
            reading.stdDevTenths = s.stdDevTenths;
            reading.samples = s.samples;
        }
        (asLeft ? point.channels[k].asLeft : point.channels[k].asFound) = reading;
    }
    if (asLeft) point.asLeftTaken = true;
    ++visit_;
    if (visit_ == static_cast<int>(record_.points.size()))
        Adjust();
    else if (visit_ == Visits())
        Finish();
    else
        Ask();
}

// Writing stops the polls, since Poll runs only while settling, and the offsets the module holds
// are read before anything is planned.
void Calibration::Adjust() {
    SetPhase(Phase::Writing);
    Enqueue(kv27::ReadAllOffsets(station_), [this](QueryResult r, const Bytes& reply) { OnOffsets(r, reply); });
}

// In take-by-hand mode the visit is stepped back and settling resumes, so Take reaches this read
// again.
void Calibration::OnOffsets(QueryResult result, const Bytes& reply) {
    const auto offsets = Offsets(result, reply);
    if (!offsets && steering_.takeByHand) {
        // The visit stays: the technician asks again.
        emit Problem(tr("读取偏移失败, 请再按计算"));
        --visit_;
        SetPhase(Phase::Settling);
        return;
    }
    if (!offsets) {
        // Nothing known of what the module holds: nothing may be written.
        emit Problem(tr("读取偏移失败, 校准已停止, 没有写入任何偏移"));
        // Not from inside the sequence's own report of the read.
        QTimer::singleShot(0, this, [this] { Stop(); });
        return;
    }
    // written_ gets each channel's newOffsetTenths, and offsetAfterTenths holds the offsets as
    // read until the read-back replaces them.
    Plan(record_, *offsets);
    for (std::size_t i = 0; i < written_.size(); ++i) {
        written_[i] = record_.channels[i].adjustment.newOffsetTenths;
        record_.channels[i].offsetAfterTenths = (*offsets)[i];
    }
    SetPhase(Phase::Computed);
    if (!steering_.writeByHand) Proceed();
}

// The write and its read-back are queued back to back. The whole set of offsets goes out,
// including channels left as they were.
void Calibration::Proceed() {
    const bool writes = std::any_of(record_.channels.begin(), record_.channels.end(),
                                    [](const ChannelSummary& c) { return c.adjustment.Writes(); });
    if (!writes) {
        Ask();
        return;
    }
    wrote_ = true;
    SetPhase(Phase::Writing);
    Enqueue(kv27::WriteAllOffsets(station_, written_), [this](QueryResult r, const Bytes&) {
        if (r == QueryResult::Exception) emit Problem(tr("模块拒绝了偏移的写入"));
        if (r == QueryResult::NoAnswer) emit Problem(tr("写入偏移没有应答, 以读回的偏移为准"));
    });
    // Whatever the write's answer, the read-back says what the module now holds.
    Enqueue(kv27::ReadAllOffsets(station_), [this](QueryResult r, const Bytes& reply) { OnReadBack(r, reply); });
}

// If the read-back fails, every channel is listed as differing and its offset afterwards is left
// empty. Channels are numbered from 1 in the message. As-left visits follow either way.
void Calibration::OnReadBack(QueryResult result, const Bytes& reply) {
    const auto offsets = Offsets(result, reply);
    QStringList differ;
    for (std::size_t i = 0; i < written_.size(); ++i) {
        record_.channels[i].offsetAfterTenths =
            offsets ? std::optional<std::int16_t>((*offsets)[i]) : std::optional<std::int16_t>();
        if (!offsets || (*offsets)[i] != written_[i]) differ << QString::number(i + 1);
    }
    if (!offsets)
        emit Problem(tr("读回偏移失败: 写入没有得到确认"));
    else if (!differ.isEmpty())
        emit Problem(tr("读回的偏移与写入的不同: 通道 %1").arg(differ.join(QStringLiteral(", "))));
    Ask();
}

// Sealing comes last, so the hash covers the verdicts, the drift and the time.
void Calibration::Finish() {
    Judge(record_);
    ApplyDrift(record_, earlier_);
    record_.when = clock_();
    // Sealed as it ends: the number and the hash its record and its certificate share.
    Seal(record_);
    SetPhase(Phase::Done);
}

// The settings are applied again before the restart, so each window starts with the current rules.
void Calibration::RestartStability() {
    const platform::Tick now = platform::GetTickCount();
    for (Stability& s : channels_) {
        s.SetSettings(settings_.stability);
        s.Restart(now);
    }
}

// The signal fires only on a real change, so repeated calls to the same phase stay silent.
void Calibration::SetPhase(Phase phase) {
    if (phase == phase_) return;
    phase_ = phase;
    emit PhaseChanged(phase);
}

// Once Idle, a second report after Stop says nothing. Otherwise the message depends on the phase
// and on whether the write went out.
void Calibration::Lost() {
    if (phase_ == Phase::Idle) return;
    // Once the write has gone out, the module holds the new offsets, or may:
    // saying nothing was written would leave a trimmed module uncertified.
    const Phase at = phase_;
    Stop();
    if (at == Phase::Done)
        emit Problem(tr("线路已断开, 校准已停止, 结果已记录"));
    else if (at == Phase::Writing && wrote_)
        emit Problem(tr("线路已断开, 校准已停止, 新偏移可能已经写入, 请重新读取偏移"));
    else if (wrote_)
        emit Problem(tr("线路已断开, 校准已停止, 新偏移已经写入, 没有记录校准后的读数"));
    else
        emit Problem(tr("线路已断开, 校准已停止, 没有写入任何偏移"));
}

void Calibration::DescribeLine() {
    // The one place the procedure looks at the port: how the record names the line.
    const line::PortInfo port = line_.Port();
    const serial::CommSettings& s = port.Settings();
    // A name given by the caller wins; without one, the port is named COM with its number from the
    // settings.
    record_.port = portName_.isEmpty() ? QStringLiteral("COM%1").arg(s.PortNo) : portName_;
    record_.baud = port.Baudrate();
    record_.lineSettings = serial::CharFormatText(s);
}

}  // namespace calib
