/*
 * Runs a calibration of one module over the line's lease, as a chain of queued requests and timer
 * polls. Start resets the record, keeping its settings, attestation and serial, and reads the ID
 * once the lease is ready. Each visit then goes from Asking, to Settling on SetReferences, to
 * TakeVisit once every chosen channel is stable. After the last as-found visit, Adjust reads the
 * offsets and plans the adjustment; when any offset changes it writes them and reads them back.
 * The as-left visits follow, and Finish judges and seals the record. Every request passes through
 * Enqueue onto one Sequence, in the order queued.
 */
#include "PointCalibration.h"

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

namespace calib {
namespace {

// A channel whose value is missing from the reply, or is the module's temperature error code,
// stays empty and is added to its Stability as no reading.
std::array<std::optional<std::int16_t>, 4> Values(const Bytes& reply) {
    std::array<std::optional<std::int16_t>, 4> values{};
    for (int ch = 1; ch <= kv27::kChannelCount; ++ch) {
        const auto v = kv27::SignedAt(reply, kv27::ChannelValueHigh(ch));
        if (v && !kv27::IsTemperatureError(*v)) values[static_cast<std::size_t>(ch - 1)] = v;
    }
    return values;
}

// Unlike Values, this needs all four values: one missing value fails the whole read, so a partial
// set never reaches the plan or the read-back check.
std::optional<std::array<std::int16_t, 4>> Offsets(QueryResult result, const Bytes& reply) {
    if (result != QueryResult::Answer) return std::nullopt;
    std::array<std::int16_t, 4> offsets{};
    for (int ch = 1; ch <= kv27::kChannelCount; ++ch) {
        const auto v = kv27::SignedAt(reply, kv27::ChannelValueHigh(ch));
        if (!v) return std::nullopt;
        offsets[static_cast<std::size_t>(ch - 1)] = *v;
    }
    return offsets;
}

}  // namespace

PointCalibration::PointCalibration(line::Line& line, QObject* parent)
    : QObject(parent),
      line_(line),
      poll_(new platform::Timer(this)),
      clock_([] { return QDateTime::currentDateTime(); }) {
    connect(poll_, &platform::Timer::timeout, this, &PointCalibration::OnPollTimer);
}

PointCalibration::~PointCalibration() { Stop(); }

void PointCalibration::SetSettings(const CalibSettings& settings, const PointSettings& points) {
    settings_ = settings;
    record_.settings = points;
    for (Stability& s : channels_) s.SetSettings(settings.stability);
}

// Stop comes first, so a second Start drops the earlier lease and sequence. The checks run in
// order (station, point count, port, lease), and any failure leaves the calibration Idle with why
// set.
bool PointCalibration::Start(std::uint8_t station, const std::vector<std::int16_t>& pointsTenths, QString& why) {
    Stop();
    if (!kv27::StationAllowed(station, kv27::StationUse::Module)) {
        why = tr("校准只对一个模块: 请在主窗口的地址中填写 1 到 247 的站地址 (0 是广播)");
        return false;
    }
    if (pointsTenths.empty() || pointsTenths.size() > static_cast<std::size_t>(kMaxPoints)) {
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
    // The settings, attestation and serial given before Start survive the reset of the record;
    // everything else starts empty.
    const PointSettings settings = record_.settings;
    const Attestation attestation = record_.attestation;
    const QString serial = record_.serial;
    record_ = {};
    record_.settings = settings;
    record_.attestation = attestation;
    record_.serial = serial;
    record_.station = station;
    record_.windowMs = settings_.stability.windowMs;
    record_.spreadTenths = settings_.stability.spreadTenths;
    for (const std::int16_t t : pointsTenths) record_.points.push_back(Point{t, false, {}});
    visit_ = 0;
    wrote_ = false;
    const line::PortInfo port = line_.Port();
    record_.port = portName_.isEmpty() ? QStringLiteral("COM%1").arg(port.Settings().PortNo) : portName_;
    record_.baud = port.Baudrate();
    record_.lineSettings = serial::CharFormatText(port.Settings());
    // A new sequence is made on each new lease; its Sending signal is what reports frames as Sent.
    sequence_ = std::make_unique<line::Sequence>(*lease_);
    connect(sequence_.get(), &line::Sequence::Sending, this, [this](const line::Request& r) { emit Sent(r.frame); });
    connect(lease_.get(), &line::Lease::LineLost, this, &PointCalibration::Lost);
    SetPhase(Phase::Starting);
    // Runs once the lease can be used; a lease that has ended by then counts as the line lost.
    lease_->WhenReady([this] {
        if (!lease_ || lease_->Ended()) {
            Lost();
            return;
        }
        Enqueue(kv27::ReadId(station_), [this](QueryResult r, const Bytes& reply) {
            const auto id = r == QueryResult::Answer ? kv27::UnsignedAt(reply, kv27::kSingleValueHigh) : std::nullopt;
            // A missing or refused ID leaves the phase at Starting with a Problem. Nothing more is
            // queued, so only Stop or a new Start moves on from here.
            if (!id) {
                emit Problem(tr("站 %1 没有应答, 请检查地址和线路").arg(station_));
                return;
            }
            record_.moduleId = *id;
            Ask();
        });
    });
    return true;
}

void PointCalibration::Stop() {
    poll_->stop();
    sequence_.reset();
    lease_.reset();
    SetPhase(Phase::Idle);
}

// AsLeftAt decides for each point from the settings and the point count.
std::vector<std::size_t> PointCalibration::AsLeftPoints() const {
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < record_.points.size(); ++i)
        if (AsLeftAt(record_.settings, i, record_.points.size())) at.push_back(i);
    return at;
}

int PointCalibration::Visits() const { return static_cast<int>(record_.points.size() + AsLeftPoints().size()); }

bool PointCalibration::VisitAsLeft() const { return visit_ >= static_cast<int>(record_.points.size()); }

std::int16_t PointCalibration::VisitPoint() const {
    if (record_.points.empty()) return 0;
    const auto n = static_cast<std::size_t>(visit_);
    // visit_ counts the as-found visits 0..n-1, then the as-left visits from n, so with three
    // points visit_ 4 uses the second entry of AsLeftPoints.
    const std::size_t index = VisitAsLeft() ? AsLeftPoints()[n - record_.points.size()] : n;
    return record_.points[index].nominalTenths;
}

void PointCalibration::Ask() {
    SetPhase(Phase::Asking);
    emit Asking(Visit(), Visits());
}

bool PointCalibration::SetReferences(const std::array<std::optional<std::int16_t>, 4>& referencesTenths) {
    // New references restart every channel's window, so changing them while settling throws away
    // what was polled.
    if (phase_ != Phase::Asking && phase_ != Phase::Settling) return false;
    references_ = referencesTenths;
    // The readings so far may belong to a bath still moving to this point.
    const platform::Tick now = platform::GetTickCount();
    for (Stability& s : channels_) {
        s.SetSettings(settings_.stability);
        s.Restart(now);
    }
    SetPhase(Phase::Settling);
    poll_->restart(settings_.pollMs);
    // Polls at once instead of waiting a full pollMs for the first reading.
    OnPollTimer();
    return true;
}

StabilityState PointCalibration::Channel(int index) const {
    return channels_[static_cast<std::size_t>(index)].State(platform::GetTickCount());
}

void PointCalibration::Enqueue(Bytes request, Done done) {
    if (!sequence_) return;
    sequence_->Append(QueryStep(
        std::move(request), [this](const Bytes& reply) { emit Heard(reply); }, [this] { Lost(); }, std::move(done)));
}

void PointCalibration::OnPollTimer() {
    // No poll is queued while a request is still running, so a slow reply delays the next poll
    // instead of piling polls up.
    if (phase_ != Phase::Settling || !sequence_ || sequence_->Running()) return;
    Enqueue(kv27::ReadAllTemperatures(station_), [this](QueryResult r, const Bytes& reply) { OnPolled(r, reply); });
}

void PointCalibration::OnPolled(QueryResult result, const Bytes& reply) {
    if (phase_ != Phase::Settling) return;
    const platform::Tick now = platform::GetTickCount();
    // A failed poll still adds a sample to every channel, with no value, so silence counts against
    // stability.
    const auto values = result == QueryResult::Answer ? Values(reply) : std::array<std::optional<std::int16_t>, 4>{};
    for (std::size_t i = 0; i < channels_.size(); ++i) channels_[i].Add(now, values[i]);
    emit Polled();
    bool any = false;
    for (int i = 0; i < kv27::kChannelCount; ++i) {
        if (!Chosen(i)) continue;
        // The first chosen channel that is not stable ends the check. With no channel chosen, any
        // stays false and the visit is never taken here.
        if (!Channel(i).stable) return;
        any = true;
    }
    if (any) TakeVisit();
}

void PointCalibration::TakeVisit() {
    // Polling stops before the readings are stored, so no poll starts during the following Ask,
    // adjustment or Finish.
    poll_->stop();
    const bool asLeft = VisitAsLeft();
    const std::int16_t nominal = VisitPoint();
    Point& point = *std::find_if(record_.points.begin(), record_.points.end(),
                                 [nominal](const Point& p) { return p.nominalTenths == nominal; });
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
    // Reaching the point count ends the as-found visits, so the adjustment comes next. Reaching
    // Visits ends the calibration, and anything else asks for the next visit.
    if (visit_ == static_cast<int>(record_.points.size()))
        Adjust();
    else if (visit_ == Visits())
        Finish();
    else
        Ask();
}

void PointCalibration::Adjust() {
    // The phase is Writing already for the first read of the offsets, before anything is written.
    SetPhase(Phase::Writing);
    Enqueue(kv27::ReadAllOffsets(station_), [this](QueryResult r, const Bytes& reply) { OnOffsets(r, reply); });
}

void PointCalibration::OnOffsets(QueryResult result, const Bytes& reply) {
    const auto offsets = Offsets(result, reply);
    if (!offsets) {
        // Nothing known of what the module holds: nothing may be written.
        emit Problem(tr("读取偏移失败, 校准已停止, 没有写入任何偏移"));
        // Not from inside the sequence's own report of the read.
        QTimer::singleShot(0, this, [this] { Stop(); });
        return;
    }
    offsetsBefore_ = *offsets;
    Plan(record_, offsetsBefore_);
    bool writes = false;
    for (std::size_t i = 0; i < written_.size(); ++i) {
        written_[i] = record_.channels[i].adjustment.newOffsetTenths;
        // Until a read-back, the offset after is the one read before; it stays that way when
        // nothing is written.
        record_.channels[i].offsetAfterTenths = offsetsBefore_[i];
        writes = writes || record_.channels[i].adjustment.Writes();
    }
    // Nothing to write: the as-left visits come next, and wrote_ stays false.
    if (!writes) {
        Ask();
        return;
    }
    // Set before the write is queued, so a line lost from here on reports that new offsets may be
    // in the module.
    wrote_ = true;
    // The write's outcome only raises a Problem. The read-back queued behind it runs in any case
    // and decides what the record holds.
    Enqueue(kv27::WriteAllOffsets(station_, written_), [this](QueryResult r, const Bytes&) {
        if (r == QueryResult::Exception) emit Problem(tr("模块拒绝了偏移的写入"));
        if (r == QueryResult::NoAnswer) emit Problem(tr("写入偏移没有应答, 以读回的偏移为准"));
    });
    Enqueue(kv27::ReadAllOffsets(station_), [this](QueryResult r, const Bytes& reply) { OnReadBack(r, reply); });
}

// When the read-back fails, every offset after is left empty and only that failure is reported.
// The as-left visits follow whatever the outcome.
void PointCalibration::OnReadBack(QueryResult result, const Bytes& reply) {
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

void PointCalibration::Finish() {
    // The time is set after Judge and ApplyDrift and before Seal, because the certificate number
    // is built from the record's time and the hash covers the whole record.
    Judge(record_);
    ApplyDrift(record_, earlier_);
    record_.when = clock_();
    // Sealed as it ends: the number and the hash its record and its certificate share.
    Seal(record_);
    SetPhase(Phase::Done);
}

void PointCalibration::SetPhase(Phase phase) {
    if (phase == phase_) return;
    phase_ = phase;
    emit PhaseChanged(phase);
}

// Does nothing once Idle, so a loss reported after Stop stays silent. The message depends on the
// phase before stopping and on whether the write has gone out.
void PointCalibration::Lost() {
    if (phase_ == Phase::Idle) return;
    const Phase at = phase_;
    Stop();
    if (at == Phase::Done)
        emit Problem(tr("线路已断开, 校准已停止, 结果已记录"));
    else if (wrote_)
        emit Problem(tr("线路已断开, 校准已停止, 新偏移可能已经写入, 请重新读取偏移"));
    else
        emit Problem(tr("线路已断开, 校准已停止, 没有写入任何偏移"));
}

}  // namespace calib
