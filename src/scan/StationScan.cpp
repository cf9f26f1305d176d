#include "StationScan.h"

#include "platform/Timer.h"
#include "protocol/Module1.h"
#include "protocol/RegisterMap.h"
#include "protocol/ReplyMatch.h"

#include <algorithm>

namespace scan {
namespace {

// A line that never falls quiet must not make the burst grow without end.
constexpr std::size_t kBurstLimit = 4 * StationScan::kLongestFrame;
// ID reply: station, function, byte count, the ID's two bytes, CRC.
constexpr std::size_t kIdHigh = 3;
constexpr std::size_t kIdLow = 4;
constexpr std::size_t kExceptionCode = 2;

bool Believed(kv27::ReplyMatch m) { return m == kv27::ReplyMatch::Answer || m == kv27::ReplyMatch::Exception; }

}  // namespace

StationScan::StationScan(ScanLine& line, QObject* parent)
    : QObject(parent), line_(line), poll_(new platform::Timer(this)), deadline_(new platform::Timer(this)) {
    connect(poll_, &platform::Timer::timeout, this, &StationScan::OnPoll);
    connect(deadline_, &platform::Timer::timeout, this, &StationScan::OnDeadline);
}

StationScan::~StationScan() {
    if (!Running()) return;
    poll_->stop();
    deadline_->stop();
    line_.End();
}

Bytes StationScan::RequestFor(int address) {
    return kv27::RequestFrame(kv27::ReadId(static_cast<std::uint8_t>(address)));
}

bool StationScan::Start(const ScanSettings& settings) {
    if (Running() || !line_.Open()) return false;
    const LineFormat format = line_.Format();
    if (format.baud <= 0) return false;
    settings_.first = std::clamp(settings.first, kFirstStation, kLastStation);
    settings_.last = std::clamp(settings.last, settings_.first, kLastStation);
    settings_.turnaroundMs = std::clamp(settings.turnaroundMs, timing::kMinTurnaroundMs, timing::kMaxTurnaroundMs);
    format_ = format;
    windowMs_ = timing::WindowMs(RequestFor(settings_.first).size(), format_, settings_.turnaroundMs);
    silenceMs_ = serial::SilenceMs(format_);
    quietMs_ = std::max(kQuietFloorMs, silenceMs_);
    capMs_ = windowMs_ + serial::WireMs(kLongestFrame, format_);
    stations_.clear();
    scheduleMs_ = 0;
    previousFrame_.clear();
    retried_ = false;
    current_ = settings_.first;
    line_.Begin();
    poll_->restart(kPollMs);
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
    int left = 0;
    if (state_ == State::Listening) {
        const auto elapsed = static_cast<int>(platform::GetTickCount() - sentAt_);
        left = std::max(0, windowMs_ - elapsed);
    }
    return (settings_.last - current_) * windowMs_ + left;
}

int StationScan::FoundCount() const {
    return static_cast<int>(
        std::count_if(stations_.begin(), stations_.end(), [](const Station& s) { return s.Found(); }));
}

bool StationScan::SharedId(const Station& station) const {
    if (station.verdict != Verdict::Answer) return false;
    return std::count_if(stations_.begin(), stations_.end(),
                         [&](const Station& s) { return s.verdict == Verdict::Answer && s.id == station.id; }) > 1;
}

void StationScan::Send() {
    state_ = State::Listening;
    windowOver_ = false;
    frame_ = RequestFor(current_);
    burst_.clear();
    stamps_.clear();
    // Bytes still on the line (the tail of noise, an answer after its burst
    // was judged) belong to no station's window.
    if (line_.Read().lost) {
        Finish(ScanEnd::LineLost);
        return;
    }
    // The window opens as the request starts: armed before the write, so the
    // write's own time is part of it, and the window's end is not pushed back
    // by whatever the owner does with the signals below.
    sentAt_ = platform::GetTickCount();
    deadline_->restart(windowMs_);
    if (!line_.Write(frame_)) {
        Finish(ScanEnd::LineLost);
        return;
    }
    emit Trying(current_);
    if (state_ == State::Idle) return;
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

void StationScan::OnPoll() {
    switch (state_) {
        case State::Listening:
        case State::Receiving:
            if (Take() && state_ == State::Receiving) CheckBurst();
            break;
        case State::Gap:
            if (line_.Read().lost) Finish(ScanEnd::LineLost);
            break;
        case State::Idle: break;
    }
}

void StationScan::OnDeadline() {
    deadline_->stop();
    if (state_ == State::Gap) {
        if (resend_) {
            resend_ = false;
            retried_ = true;
            Send();
        } else {
            Next();
        }
        return;
    }
    if (state_ != State::Listening && state_ != State::Receiving) return;
    // A last look at the line at the window's very end.
    if (!Take()) return;
    windowOver_ = true;
    if (burst_.empty() || burst_ == frame_) {
        // Silence, or only an echoing adapter's copy of the request.
        scheduleMs_ += windowMs_;
        previousFrame_ = frame_;
        previousSentAt_ = sentAt_;
        Next();
        return;
    }
    // A reply began inside the window: it is this station's, however long
    // it takes to end.
    state_ = State::Receiving;
    CheckBurst();
}

bool StationScan::Take() {
    const LineRead read = line_.Read();
    if (read.lost) {
        Finish(ScanEnd::LineLost);
        return false;
    }
    if (read.bytes.empty() || burst_.size() >= kBurstLimit) return true;
    stamps_.emplace_back(burst_.size(), read.at);
    const std::size_t room = kBurstLimit - burst_.size();
    burst_.insert(burst_.end(), read.bytes.begin(), read.bytes.begin() + std::min(room, read.bytes.size()));
    lastAt_ = read.at;
    if (state_ == State::Listening) state_ = State::Receiving;
    return true;
}

std::span<const std::uint8_t> StationScan::ReplyPart() const {
    // An echoing adapter hands back the request before the reply.
    return kv27::DropLocalEcho(frame_, burst_);
}

platform::Tick StationScan::ReplyStartedAt() const {
    const std::size_t offset = burst_.size() - ReplyPart().size();
    platform::Tick at = stamps_.empty() ? sentAt_ : stamps_.front().second;
    for (const auto& [start, when] : stamps_)
        if (start <= offset) at = when;
    return at;
}

void StationScan::CheckBurst() {
    if (burst_ == frame_) {
        // Only the echo so far: the reply may still come inside the window.
        state_ = State::Listening;
        if (windowOver_) {
            scheduleMs_ += windowMs_;
            previousFrame_ = frame_;
            previousSentAt_ = sentAt_;
            Next();
        }
        return;
    }
    const std::span<const std::uint8_t> reply = ReplyPart();
    const bool complete = Believed(kv27::MatchReply(frame_, reply)) ||
                          (!previousFrame_.empty() && Believed(kv27::MatchReply(previousFrame_, reply)));
    const platform::Tick now = platform::GetTickCount();
    const bool quiet = now - lastAt_ >= static_cast<platform::Tick>(quietMs_);
    const bool tooLong = now - sentAt_ >= static_cast<platform::Tick>(capMs_);
    if (complete || quiet || tooLong) Judge();
}

void StationScan::Judge() {
    deadline_->stop();
    const platform::Tick now = platform::GetTickCount();
    scheduleMs_ += static_cast<long long>(now - sentAt_) + silenceMs_;
    const std::span<const std::uint8_t> reply = ReplyPart();
    Station s;
    s.address = current_;
    s.reply.assign(reply.begin(), reply.end());
    s.answerMs = static_cast<int>(ReplyStartedAt() - sentAt_);
    switch (kv27::MatchReply(frame_, reply)) {
        case kv27::ReplyMatch::Answer:
            s.verdict = Verdict::Answer;
            s.id = kv27::ToUnsigned16(reply[kIdHigh], reply[kIdLow]);
            break;
        case kv27::ReplyMatch::Exception:
            s.verdict = Verdict::Exception;
            s.exceptionCode = reply[kExceptionCode];
            break;
        case kv27::ReplyMatch::Garbled: s.verdict = Verdict::Collision; break;
        case kv27::ReplyMatch::Foreign: {
            s.verdict = Verdict::Foreign;
            const kv27::ReplyMatch earlier =
                previousFrame_.empty() ? kv27::ReplyMatch::Foreign : kv27::MatchReply(previousFrame_, reply);
            if (!Believed(earlier)) break;
            // The station before answered after its window. Its reply was on
            // the wire while this request went out, so this station is asked
            // again, once.
            s.address = previousFrame_[0];
            s.late = true;
            s.answerMs = static_cast<int>(ReplyStartedAt() - previousSentAt_);
            if (earlier == kv27::ReplyMatch::Answer) {
                s.verdict = Verdict::Answer;
                s.id = kv27::ToUnsigned16(reply[kIdHigh], reply[kIdLow]);
            } else {
                s.verdict = Verdict::Exception;
                s.exceptionCode = reply[kExceptionCode];
            }
            resend_ = !retried_;
            break;
        }
    }
    previousFrame_.clear();
    state_ = State::Gap;
    // The reply's end needs its silence before the next request.
    deadline_->restart(silenceMs_);
    Record(std::move(s));
}

void StationScan::Record(Station station) {
    stations_.push_back(std::move(station));
    const Station copy = stations_.back();
    emit Heard(copy);
}

void StationScan::Finish(ScanEnd how) {
    poll_->stop();
    deadline_->stop();
    state_ = State::Idle;
    resend_ = false;
    line_.End();
    emit Ended(how);
}

}  // namespace scan
