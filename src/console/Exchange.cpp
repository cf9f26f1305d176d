#include "Exchange.h"

#include "platform/Timer.h"
#include "protocol/Module1.h"
#include "protocol/RegisterMap.h"
#include "serial/cComm.h"

#include <utility>

namespace console {
namespace {

constexpr int kBitsPerByte = 11;
constexpr int kDetecting = -1;
// The end of a burst is reported on the third quiet 50 ms poll at the latest.
constexpr int kBurstEndMs = 4 * serial::cComm::kPollMs;

}  // namespace

Exchange::Exchange(serial::cComm& comm, platform::Timer& settleTimer, QObject* parent)
    : QObject(parent), comm_(comm), settle_(settleTimer), deadline_(new platform::Timer(this)) {
    // The exchange reacts to the settle timer before anybody it is lent to.
    connect(&settle_, &platform::Timer::timeout, this, &Exchange::OnSettled);
    connect(deadline_, &platform::Timer::timeout, this, &Exchange::OnDeadline);
    connect(&comm_, &serial::cComm::OnComm, this, &Exchange::OnComm);
    connect(&comm_, &serial::cComm::OnLost, this, &Exchange::OnLineLost);
}

Exchange::~Exchange() = default;

int Exchange::WireMs(std::size_t bytes, long baud) {
    if (baud <= 0) return 0;
    const auto bits = static_cast<long long>(bytes) * kBitsPerByte * 1000;
    return static_cast<int>((bits + baud - 1) / baud);
}

int Exchange::AnswerDeadlineMs(std::size_t requestBytes, long baud) {
    return WireMs(requestBytes + kLongestReply, baud) + kTurnaroundMs;
}

int Exchange::CycleMs(std::size_t requestBytes, std::size_t replyBytes, long baud) {
    return WireMs(requestBytes + replyBytes, baud) + kBurstEndMs + kSettleMs;
}

int Exchange::CmdType() const {
    if (lent_) return kDetecting;
    return inFlight_ ? inFlight_->kind : lastKind_;
}

bool Exchange::Settling() const { return settle_.enabled(); }

Exchange::Submitted Exchange::Submit(Request request) {
    if (lent_) {
        if (request.done) request.done(Outcome::NotSent, {});
        return Submitted::LineLent;
    }
    if (request.origin == Origin::Button) lastKind_ = request.kind;
    if (!comm_.PortOpen()) {
        if (request.done) request.done(Outcome::NotSent, {});
        return Submitted::PortClosed;
    }
    // A request in flight, others before this one, or a burst that has ended
    // but not yet settled: the line is not this request's yet.
    if (inFlight_ || !queue_.empty() || Settling()) {
        queue_.push_back(std::move(request));
        return Submitted::Queued;
    }
    Send(std::move(request));
    return Submitted::Sent;
}

void Exchange::Send(Request request) {
    // Bytes still held from before this request (the tail of line noise, an
    // answer that came too late) would be glued to the front of its reply.
    if (comm_.DataLen() > 0) comm_.GetData();
    inFlight_ = std::move(request);
    last_ = inFlight_;
    last_->done = nullptr;
    if (inFlight_->origin == Origin::Button) lastKind_ = inFlight_->kind;
    lateWaitedMs_ = 0;
    const bool written = comm_.SendData(inFlight_->frame);
    sentAt_ = platform::GetTickCount();
    emit Sent(*inFlight_, written);
    if (!written) {
        // A port that takes no bytes is as good as gone: say so, and let the
        // user open it again.
        comm_.CloseComm();
        Finish(Outcome::WriteFailed);
        emit Lost();
        return;
    }
    deadline_->restart(AnswerDeadlineMs(inFlight_->frame.size(), comm_.Baudrate()));
}

void Exchange::SendNext() {
    while (!inFlight_ && !queue_.empty() && !Settling()) {
        Request next = std::move(queue_.front());
        queue_.pop_front();
        if (!comm_.PortOpen() || lent_) {
            if (next.done) next.done(Outcome::NotSent, {});
            continue;
        }
        Send(std::move(next));
    }
}

void Exchange::OnComm() {
    if (lent_) return;
    settle_.restart(kSettleMs);
}

void Exchange::OnSettled() {
    settle_.stop();
    if (lent_) return;
    if (comm_.DataLen() > 0) {
        const Bytes burst = comm_.GetData();
        const Request* against = inFlight_ ? &*inFlight_ : (last_ ? &*last_ : nullptr);
        std::span<const std::uint8_t> reply = burst;
        if (against) {
            reply = kv27::DropLocalEcho(against->frame, burst);
            if (reply.empty()) {
                // Only the request came back. A write is answered with its
                // own echo, so for a write this is the answer; for a read it
                // is the adapter's echo, and the reply may still follow.
                if (against->frame.size() > 1 && against->frame[1] == kv27::kFnWriteSingle) {
                    reply = burst;
                } else {
                    SendNext();
                    return;
                }
            }
        }
        const Bytes bytes(reply.begin(), reply.end());
        const kv27::ReplyMatch match =
            against ? kv27::MatchReply(against->frame, bytes)
                    : (kv27::CheckCRC(bytes, bytes.size()) ? kv27::ReplyMatch::Foreign : kv27::ReplyMatch::Garbled);
        emit Received(against, bytes, match);
        if (inFlight_ && match == kv27::ReplyMatch::Answer)
            Finish(Outcome::Answered, bytes);
        else if (inFlight_ && match == kv27::ReplyMatch::Exception)
            Finish(Outcome::Exception, bytes);
    }
    SendNext();
}

void Exchange::OnDeadline() {
    deadline_->stop();
    if (!inFlight_) return;
    // An answer that started in time belongs to this request even when its
    // burst ends later: wait for it to settle.
    if ((comm_.RecvPending() || Settling()) && lateWaitedMs_ < kLateBurstLimitMs) {
        lateWaitedMs_ += kRecheckMs;
        deadline_->restart(kRecheckMs);
        return;
    }
    Finish(Outcome::NoAnswer);
    SendNext();
}

void Exchange::Finish(Outcome outcome, const Bytes& reply) {
    deadline_->stop();
    std::optional<Request> ended = std::move(inFlight_);
    inFlight_.reset();
    if (ended && ended->done) ended->done(outcome, reply);
}

void Exchange::CancelAll(Outcome outcome) {
    deadline_->stop();
    if (inFlight_) Finish(outcome);
    std::deque<Request> waiting = std::move(queue_);
    queue_.clear();
    for (Request& r : waiting)
        if (r.done) r.done(outcome, {});
}

void Exchange::OnLineLost() {
    CancelAll(Outcome::Cancelled);
    emit Lost();
}

void Exchange::PortClosed() { CancelAll(Outcome::Cancelled); }

void Exchange::Withdraw(Origin origin) {
    std::deque<Request> kept;
    std::deque<Request> dropped;
    for (Request& r : queue_) (r.origin == origin ? dropped : kept).push_back(std::move(r));
    queue_ = std::move(kept);
    for (Request& r : dropped)
        if (r.done) r.done(Outcome::Cancelled, {});
}

void Exchange::Lend() {
    CancelAll(Outcome::Cancelled);
    settle_.stop();
    lent_ = true;
}

void Exchange::TakeBack() {
    lent_ = false;
    // What the borrower left in the buffer answers nothing of ours.
    if (comm_.DataLen() > 0) comm_.GetData();
}

}  // namespace console
