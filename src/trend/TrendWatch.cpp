#include "TrendWatch.h"

#include "line/Exchange.h"
#include "line/Line.h"
#include "platform/Timer.h"
#include "protocol/Module1.h"
#include "protocol/RegisterMap.h"
#include "serial/cComm.h"

#include <QDateTime>
#include <QPointer>

#include <algorithm>

namespace trend {

QString TrendWatch::StoppedByUser() { return tr("已停止"); }
QString TrendWatch::PortClosed() { return tr("串口已关闭, 监视已停止"); }
QString TrendWatch::PortLost() { return tr("串口已断开(设备不见了), 监视已停止"); }
QString TrendWatch::LogFailed(const QString& reason) { return tr("日志出错, 监视已停止: %1").arg(reason); }
QString TrendWatch::WindowClosed() { return tr("曲线窗口已关闭, 监视已停止"); }

LocalStamp TrendWatch::LocalNow() {
    const QDateTime now = QDateTime::currentDateTime();
    return {now.toMSecsSinceEpoch(), now.offsetFromUtc()};
}

TrendWatch::TrendWatch(line::Line& line, WallClock wall, QObject* parent)
    : QObject(parent), line_(line), wall_(std::move(wall)), slotTimer_(new platform::Timer(this)) {
    connect(slotTimer_, &platform::Timer::timeout, this, &TrendWatch::OnSlot);
    connect(&line_.Exchange(), &line::Exchange::Lost, this, [this] {
        if (watching_) End(PortLost());
    });
    // A sync the log's own timer made failed: the lines since are not safe.
    connect(&log_, &LogWriter::Broken, this, [this](const QString& why) {
        if (watching_) End(LogFailed(why), true);
    });
}

TrendWatch::~TrendWatch() {
    watching_ = false;
    // A poll still in flight finds this object gone through its guard.
    line_.Exchange().Withdraw(line::Origin::Poll);
}

int TrendWatch::CycleMs() const { return line::Exchange::CycleMs(kRequestBytes, kReplyBytes, line_.Port().Format()); }

int TrendWatch::ShortestIntervalMs(std::size_t stations) const {
    return ChooseInterval(0, RoundMs(CycleMs(), stations)).minimumMs;
}

const SampleStore& TrendWatch::Samples() const {
    static const SampleStore kNone;
    return stations_.Empty() ? kNone : stations_.At(0).samples;
}

bool TrendWatch::Start(const Settings& settings, QString& error) {
    if (watching_) End(StoppedByUser());
    if (!line_.PortOpen()) {
        error = tr("串口未打开!");
        return false;
    }
    const std::vector<std::uint8_t> watched = settings.Watched();
    std::vector<Bytes> frames;
    for (std::uint8_t station : watched) frames.push_back(kv27::RequestFrame(kv27::ReadAllTemperatures(station)));
    const LocalStamp startedAt = wall_();
    const QString name = QString::fromStdString(LogFileName(startedAt));
    // One station's log stays as it always was; several name theirs on each line.
    if (!log_.Open(settings.folder, name, watched.size() > 1 ? CsvStationHeader() : CsvHeader(), error)) return false;

    settings_ = settings;
    settings_.stations = watched;
    settings_.intervalMs = ChooseInterval(settings.intervalMs, RoundMs(CycleMs(), watched.size())).ms;
    frames_ = std::move(frames);
    startedAt_ = startedAt;
    startTick_ = platform::GetTickCount();
    stations_.Reset(watched, kReservedSamples);
    schedule_ = PollSchedule(startTick_, settings_.intervalMs);
    ++run_;
    nextSlot_ = 0;
    pending_ = false;
    watching_ = true;
    emit Started();
    OnSlot();
    return true;
}

void TrendWatch::Stop() { Stop(StoppedByUser()); }

void TrendWatch::Stop(const QString& why) {
    if (watching_) End(why);
}

void TrendWatch::OnSlot() {
    slotTimer_->stop();
    if (!watching_) return;
    if (!line_.PortOpen()) {
        End(PortClosed());
        return;
    }
    const std::uint64_t due = std::max(nextSlot_, schedule_.SlotAt(platform::GetTickCount()));
    // A slot that comes while the previous round has not ended passes: only
    // polls that are made are recorded.
    nextSlot_ = due + 1;
    if (!pending_) Poll(due, 0);
    if (watching_) ArmNextSlot();
}

void TrendWatch::ArmNextSlot() {
    slotTimer_->restart(std::max(1, schedule_.MsUntil(nextSlot_, platform::GetTickCount())));
}

void TrendWatch::Poll(std::uint64_t slot, std::size_t station) {
    pending_ = true;
    line::Request request;
    request.frame = frames_[station];
    request.origin = line::Origin::Poll;
    request.echo = settings_.echo;
    QPointer<TrendWatch> self(this);
    const std::uint64_t run = run_;
    request.done = [self, run, slot, station](const line::Result& r) {
        if (self) self->OnDone(run, slot, station, r.outcome, r.reply, r.sentAt);
    };
    line_.Exchange().Submit(std::move(request));
}

void TrendWatch::OnDone(std::uint64_t run, std::uint64_t slot, std::size_t station, line::Outcome outcome,
                        const Bytes& reply, platform::Tick sentAt) {
    if (run != run_ || !watching_) return;
    pending_ = false;
    if (outcome == line::Outcome::NotSent || outcome == line::Outcome::WriteFailed ||
        outcome == line::Outcome::Cancelled) {
        // The port went while the poll waited: closed by the user, or lost,
        // which the exchange reports right after. Decide once it has.
        if (!line_.PortOpen()) slotTimer_->restart(kEndCheckMs);
        return;
    }
    // The next station of the round goes out as soon as this one has ended,
    // not at a time of its own, so a silent station delays the others by its
    // answer window only; and before this one is written down, so the log
    // and the chart take their time while that request is on the wire.
    if (station + 1 < frames_.size()) Poll(slot, station + 1);
    switch (outcome) {
        case line::Outcome::Answered: {
            Readings readings;
            for (int ch = 1; ch <= kChannels; ++ch)
                readings[static_cast<std::size_t>(ch - 1)] = kv27::SignedAt(reply, kv27::ChannelValueHigh(ch));
            Record(station, sentAt, readings, false);
            return;
        }
        case line::Outcome::Exception:
        case line::Outcome::NoAnswer:
        case line::Outcome::Garbled: Record(station, sentAt, {}, true); return;
        case line::Outcome::Held:
            stations_.At(station).samples.AppendHeld(schedule_.Seconds(slot));
            emit SampleAdded();
            return;
        case line::Outcome::NotSent:
        case line::Outcome::WriteFailed:
        case line::Outcome::Cancelled: return;
    }
}

void TrendWatch::Record(std::size_t station, platform::Tick sentAt, const Readings& readings, bool missed) {
    // The tick clock measures from the start; the wall clock is read once,
    // so a clock set back or forward meanwhile cannot reorder the log.
    const platform::Tick sinceStart = sentAt - startTick_;
    const LocalStamp stamp{startedAt_.epochMs + static_cast<std::int64_t>(sinceStart), startedAt_.utcOffsetSeconds};
    const double seconds = static_cast<double>(sinceStart) / 1000.0;
    StationSamples& s = stations_.At(station);
    if (missed)
        s.samples.AppendMissed(seconds);
    else
        s.samples.Append(seconds, readings);
    const Readings logged = missed ? Readings{} : readings;
    const bool written =
        log_.Append(frames_.size() > 1 ? CsvStationLine(stamp, s.address, logged) : CsvRow(stamp, logged));
    emit SampleAdded();
    if (!written) End(LogFailed(log_.ErrorString()), true);
}

void TrendWatch::End(const QString& why, bool logFailureSaid) {
    watching_ = false;
    slotTimer_->stop();
    line_.Exchange().Withdraw(line::Origin::Poll);
    // The last sync may fail too: a log said to be whole must be.
    const bool closed = log_.Close();
    emit Stopped(closed || logFailureSaid ? why : why + QLatin1Char(' ') + LogFailed(log_.ErrorString()));
}

}  // namespace trend
