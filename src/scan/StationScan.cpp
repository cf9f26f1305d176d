#include "StationScan.h"

#include "line/Lease.h"
#include "line/Request.h"
#include "protocol/Mbap.h"
#include "protocol/Module1.h"
#include "protocol/RegisterMap.h"
#include "protocol/ReplyMatch.h"

#include <QPointer>

#include <algorithm>

namespace scan {
namespace {

// ID reply: station, function, byte count, the ID's two bytes, CRC.
constexpr std::size_t kIdHigh = 3;
constexpr std::size_t kIdLow = 4;
constexpr std::size_t kExceptionCode = 2;

bool Believed(kv27::ReplyMatch m) { return m == kv27::ReplyMatch::Answer || m == kv27::ReplyMatch::Exception; }

// What a believed reply says of its station.
void Take(Station& s, kv27::ReplyMatch match, const Bytes& reply) {
    if (match == kv27::ReplyMatch::Answer) {
        s.finding = Finding::Answer;
        s.id = kv27::ToUnsigned16(reply[kIdHigh], reply[kIdLow]);
    } else {
        s.finding = Finding::Exception;
        s.exceptionCode = reply[kExceptionCode];
    }
}

}  // namespace

StationScan::StationScan(QObject* parent) : QObject(parent) {}

StationScan::~StationScan() {
    // The owner gives the lease back; its request in flight is forgotten then.
    ++run_;
}

Bytes StationScan::RequestFor(int address) {
    return kv27::RequestFrame(kv27::ReadId(static_cast<std::uint8_t>(address)));
}

bool StationScan::Start(line::Lease& lease, const LineFormat& format, const ScanSettings& settings) {
    if (Running() || lease.Ended() || format.baud <= 0) return false;
    lease_ = &lease;
    settings_ = settings;
    settings_.first = std::clamp(settings.first, kFirstStation, kLastStation);
    settings_.last = std::clamp(settings.last, settings_.first, kLastStation);
    settings_.turnaroundMs = std::clamp(settings.turnaroundMs, timing::kMinTurnaroundMs, timing::kMaxTurnaroundMs);
    format_ = format;
    windowMs_ = timing::WindowMs(RequestFor(settings_.first).size(), format_, settings_.turnaroundMs);
    quietMs_ = std::max(kQuietFloorMs, serial::SilenceMs(format_));
    capMs_ = windowMs_ + serial::WireMs(kLongestFrame, format_);
    stations_.clear();
    scheduleMs_ = 0;
    previousFrame_.clear();
    retried_ = false;
    current_ = settings_.first;
    // The first request may already fail; the scan has then started and ended.
    Send();
    return true;
}

void StationScan::Stop() {
    if (Running()) Finish(ScanEnd::Stopped);
}

int StationScan::Tried() const { return std::clamp(current_ - settings_.first, 0, Total()); }

int StationScan::TimeLeftMs() const {
    if (!Running()) return 0;
    const auto elapsed = static_cast<int>(platform::GetTickCount() - sentAt_);
    return (settings_.last - current_) * windowMs_ + std::max(0, windowMs_ - elapsed);
}

int StationScan::FoundCount() const {
    return static_cast<int>(
        std::count_if(stations_.begin(), stations_.end(), [](const Station& s) { return s.Found(); }));
}

bool StationScan::SharedId(const Station& station) const {
    if (station.finding != Finding::Answer) return false;
    return std::count_if(stations_.begin(), stations_.end(),
                         [&](const Station& s) { return s.finding == Finding::Answer && s.id == station.id; }) > 1;
}

void StationScan::Send() {
    state_ = State::Asking;
    frame_ = RequestFor(current_);
    sentAt_ = platform::GetTickCount();
    line::Request request;
    request.frame = frame_;
    request.echo = settings_.echo;
    request.counted = false;
    // The window opens as the request starts; a reply begun in it is
    // followed until it is whole, falls quiet, or runs past any reply.
    request.timing = {windowMs_, quietMs_, capMs_};
    request.previous = previousFrame_;
    QPointer<StationScan> self(this);
    const std::uint64_t run = run_;
    request.done = [self, run](const line::Result& r) {
        if (self) self->OnResult(run, r);
    };
    // On the wire first: what the owner does on hearing of it (a progress
    // bar, a label) then runs inside the window, not ahead of it.
    lease_->Submit(std::move(request));
    if (state_ == State::Idle || run != run_) return;
    emit Trying(current_);
    if (state_ == State::Idle || run != run_) return;
    emit Sent(current_, frame_);
}

void StationScan::Next() {
    retried_ = false;
    ++current_;
    if (current_ > settings_.last) {
        Finish(ScanEnd::Completed);
        return;
    }
    Send();
}

void StationScan::OnResult(std::uint64_t run, const line::Result& result) {
    if (run != run_ || state_ != State::Asking) return;
    if (result.sentAt != 0) sentAt_ = result.sentAt;
    switch (result.outcome) {
        case line::Outcome::Answered:
        case line::Outcome::Exception:
        case line::Outcome::Garbled: Judge(result); return;
        case line::Outcome::NoAnswer:
            if (!result.reply.empty() && !kv27::GatewayTargetSilent(result.reply)) {
                Judge(result);
                return;
            }
            // Silence, only an echoing adapter's copy of the request, or a
            // gateway's word that nobody answered it.
            scheduleMs_ += windowMs_;
            previousFrame_ = frame_;
            previousSentAt_ = sentAt_;
            Next();
            return;
        default: Finish(ScanEnd::LineLost); return;
    }
}

void StationScan::Judge(const line::Result& result) {
    // The exchange ends a reply once the line has been quiet after it: the
    // silence the next request needs has passed already.
    scheduleMs_ += static_cast<long long>(result.endedAt - sentAt_);
    const Bytes& reply = result.reply;
    Station s;
    s.address = current_;
    s.reply = reply;
    s.answerMs = static_cast<int>(result.firstIn - sentAt_);
    bool resend = false;
    const kv27::ReplyMatch match = kv27::MatchReply(frame_, reply);
    switch (match) {
        case kv27::ReplyMatch::Answer:
        case kv27::ReplyMatch::Exception: Take(s, match, reply); break;
        case kv27::ReplyMatch::Garbled: s.finding = Finding::Collision; break;
        case kv27::ReplyMatch::Foreign: {
            s.finding = Finding::Foreign;
            const kv27::ReplyMatch earlier =
                previousFrame_.empty() ? kv27::ReplyMatch::Foreign : kv27::MatchReply(previousFrame_, reply);
            if (!Believed(earlier)) break;
            // The station before answered after its window. Its reply was on
            // the wire while this request went out, so this station is asked
            // again, once.
            s.address = previousFrame_[0];
            s.late = true;
            s.answerMs = static_cast<int>(result.firstIn - previousSentAt_);
            Take(s, earlier, reply);
            resend = !retried_;
            break;
        }
    }
    previousFrame_.clear();
    Record(std::move(s));
    if (state_ == State::Idle) return;
    if (resend) {
        retried_ = true;
        Send();
    } else {
        Next();
    }
}

void StationScan::Record(Station station) {
    stations_.push_back(std::move(station));
    const Station copy = stations_.back();
    emit Heard(copy);
}

void StationScan::Finish(ScanEnd how) {
    ++run_;
    state_ = State::Idle;
    lease_ = nullptr;
    emit Ended(how);
}

}  // namespace scan
