#include "TrendWatch.h"

#include "Commands.h"
#include "ReplyDecoder.h"
#include "platform/Timer.h"
#include "protocol/Module1.h"
#include "serial/cComm.h"

#include <QDateTime>

#include <algorithm>

namespace console {

QString TrendWatch::StoppedByUser() { return tr("已停止"); }
QString TrendWatch::PortClosed() { return tr("串口已关闭, 监视已停止"); }
QString TrendWatch::PortLost() { return tr("串口已断开(设备不见了), 监视已停止"); }

trend::LocalStamp TrendWatch::LocalNow() {
    const QDateTime now = QDateTime::currentDateTime();
    return {now.toMSecsSinceEpoch(), now.offsetFromUtc()};
}

TrendWatch::TrendWatch(Exchange& line, serial::cComm& comm, WallClock wall, QObject* parent)
    : QObject(parent), line_(&line), comm_(&comm), wall_(std::move(wall)), slotTimer_(new platform::Timer(this)) {
    connect(slotTimer_, &platform::Timer::timeout, this, &TrendWatch::OnSlot);
    connect(&line, &Exchange::Lost, this, [this] {
        if (watching_) End(PortLost());
    });
}

TrendWatch::~TrendWatch() {
    watching_ = false;
    // The exchange may be gone already when the window closes; a poll still
    // in flight finds this object gone through its guard.
    if (line_) line_->Withdraw(Origin::Poll);
}

bool TrendWatch::PortOpen() const { return comm_ && comm_->PortOpen(); }

int TrendWatch::CycleMs() const { return Exchange::CycleMs(kRequestBytes, kReplyBytes, comm_ ? comm_->Baudrate() : 0); }

bool TrendWatch::Start(const Settings& settings, QString& error) {
    if (watching_) End(StoppedByUser());
    if (!line_ || !PortOpen()) {
        error = Commands::tr("串口未打开!");
        return false;
    }
    const Bytes frame = kv27::RequestFrame(kv27::ReadAllTemperatures(settings.address));
    const trend::LocalStamp startedAt = wall_();
    const QString name = QString::fromStdString(trend::LogFileName(startedAt));
    if (!log_.Open(settings.folder, name, trend::CsvHeader(), error)) return false;

    settings_ = settings;
    settings_.intervalMs = trend::ChooseInterval(settings.intervalMs, CycleMs()).ms;
    frame_ = frame;
    startedAt_ = startedAt;
    samples_.Clear();
    samples_.Reserve(kReservedSamples);
    schedule_ = trend::PollSchedule(platform::GetTickCount(), settings_.intervalMs);
    ++run_;
    nextSlot_ = 0;
    recorded_ = 0;
    pending_ = false;
    watching_ = true;
    emit Started();
    OnSlot();
    return true;
}

void TrendWatch::Stop() {
    if (watching_) End(StoppedByUser());
}

void TrendWatch::OnSlot() {
    slotTimer_->stop();
    if (!watching_) return;
    if (!line_ || !PortOpen()) {
        End(PortClosed());
        return;
    }
    const std::uint64_t due = std::max(nextSlot_, schedule_.SlotAt(platform::GetTickCount()));
    // A slot that comes while the previous poll has not ended is skipped: it
    // is recorded as missed once that poll has been, so samples keep their order.
    nextSlot_ = due + 1;
    if (!pending_) Poll(due);
    if (watching_) ArmNextSlot();
}

void TrendWatch::ArmNextSlot() {
    slotTimer_->restart(std::max(1, schedule_.MsUntil(nextSlot_, platform::GetTickCount())));
}

void TrendWatch::Poll(std::uint64_t slot) {
    pending_ = true;
    Request request;
    request.kind = cmd::kAllTemperatures;
    request.frame = frame_;
    request.origin = Origin::Poll;
    request.echo = settings_.echo;
    QPointer<TrendWatch> self(this);
    const std::uint64_t run = run_;
    request.done = [self, run, slot](Outcome outcome, const Bytes& reply) {
        if (self) self->OnDone(run, slot, outcome, reply);
    };
    line_->Submit(std::move(request));
}

void TrendWatch::OnDone(std::uint64_t run, std::uint64_t slot, Outcome outcome, const Bytes& reply) {
    if (run != run_ || !watching_) return;
    pending_ = false;
    if (outcome == Outcome::Answered) {
        trend::Readings readings;
        for (int ch = 1; ch <= trend::kChannels; ++ch)
            readings[static_cast<std::size_t>(ch - 1)] = kv27::SignedAt(reply, kv27::ChannelValueHigh(ch));
        Record(slot, readings, false);
        return;
    }
    Record(slot, {}, true);
    // The port went while the poll waited: closed by the user, or lost, which
    // the exchange reports right after cancelling. Decide once it has.
    if (watching_ && !PortOpen()) slotTimer_->restart(kEndCheckMs);
}

void TrendWatch::Record(std::uint64_t slot, const trend::Readings& readings, bool missed) {
    const auto stamp = [this](std::uint64_t s) {
        return trend::LocalStamp{startedAt_.epochMs + static_cast<std::int64_t>(s) * schedule_.IntervalMs(),
                                 startedAt_.utcOffsetSeconds};
    };
    bool written = true;
    for (; recorded_ < slot; ++recorded_) {
        samples_.AppendMissed(schedule_.Seconds(recorded_));
        written = log_.Append(trend::CsvLine(stamp(recorded_), {})) && written;
    }
    if (missed)
        samples_.AppendMissed(schedule_.Seconds(slot));
    else
        samples_.Append(schedule_.Seconds(slot), readings);
    written = log_.Append(trend::CsvLine(stamp(slot), missed ? trend::Readings{} : readings)) && written;
    recorded_ = slot + 1;
    emit SampleAdded();
    if (!written) End(tr("无法写入日志 %1, 监视已停止").arg(log_.Path()));
}

void TrendWatch::End(const QString& why) {
    watching_ = false;
    slotTimer_->stop();
    if (line_) line_->Withdraw(Origin::Poll);
    log_.Close();
    emit Stopped(why);
}

}  // namespace console
