#include "Exchange.h"

#include "Lease.h"
#include "platform/Timer.h"
#include "protocol/Mbap.h"
#include "protocol/Module1.h"
#include "protocol/RegisterMap.h"
#include "serial/AnswerWindow.h"
#include "serial/cComm.h"

#include <QPointer>

#include <algorithm>
#include <utility>

namespace line {
namespace {

constexpr int kDetecting = -1;
// The end of a burst is reported on the third quiet 50 ms poll at the latest.
constexpr int kBurstEndMs = 4 * serial::cComm::kPollMs;

std::uint8_t StationOf(const Bytes& frame) { return frame.empty() ? 0 : frame[0]; }

}  // namespace

Exchange::Exchange(serial::cComm& comm, QObject* parent)
    : QObject(parent),
      comm_(comm),
      settle_(new platform::Timer(this)),
      deadline_(new platform::Timer(this)),
      fastRead_(new platform::Timer(this)) {
    settle_->setInterval(kSettleMs);
    connect(settle_, &platform::Timer::timeout, this, &Exchange::OnSettled);
    connect(fastRead_, &platform::Timer::timeout, this, &Exchange::OnFastRead);
    connect(deadline_, &platform::Timer::timeout, this, &Exchange::OnDeadline);
    connect(&comm_, &serial::cComm::OnComm, this, &Exchange::OnComm);
    connect(&comm_, &serial::cComm::OnLost, this, &Exchange::OnLineLost);
}

Exchange::~Exchange() {
    // A borrower still holding its lease finds the line gone.
    if (lease_) lease_->exchange_ = nullptr;
}

int Exchange::AnswerDeadlineMs(std::size_t requestBytes, const serial::LineFormat& format, int turnaroundMs) {
    return serial::AnswerWindow::Exchange(kLongestReply, turnaroundMs).Ms(requestBytes, format);
}

int Exchange::CycleMs(std::size_t requestBytes, std::size_t replyBytes, const serial::LineFormat& format, bool fast) {
    const int wire = serial::WireMs(requestBytes + replyBytes, format);
    if (fast) return wire + serial::SilenceMs(format) + kFastMarginMs;
    return wire + kBurstEndMs + kSettleMs;
}

int Exchange::ShortestCycleMs(std::size_t requestBytes, std::size_t replyBytes) const {
    return CycleMs(requestBytes, replyBytes, comm_.Format(), fast_);
}

int Exchange::CmdType() const {
    if (portLent_) return kDetecting;
    return inFlight_ && inFlight_->origin == Origin::Button ? inFlight_->kind : lastKind_;
}

bool Exchange::Settling() const { return settle_->enabled(); }

void Exchange::Later(std::function<void()> event) { events_.push_back(std::move(event)); }

void Exchange::Deliver() {
    PaceReader();
    // A handler may run an event loop, in which the exchange works on and
    // delivers again: each event is taken off before it is handed out, so
    // the order holds and none is handed out twice.
    while (!events_.empty()) {
        std::function<void()> event = std::move(events_.front());
        events_.pop_front();
        event();
    }
}

void Exchange::Tell(Request& request, Outcome outcome, const Bytes& reply, platform::Tick firstIn) {
    if (!request.done) return;
    Result result;
    result.outcome = outcome;
    result.reply = reply;
    result.sentAt = request.sentAt;
    result.firstIn = firstIn;
    result.endedAt = platform::GetTickCount();
    Later([done = std::move(request.done), result = std::move(result)] { done(result); });
    request.done = nullptr;
}

void Exchange::Count(const Bytes& frame, LinkEvent event) { stats_.Count(StationOf(frame), event); }

QString Exchange::Holder() const { return lease_ ? lease_->Holder() : QString(); }

int Exchange::QuietMs() const {
    return inFlight_ && inFlight_->timing.quietMs > 0 ? inFlight_->timing.quietMs : kSettleMs;
}

Exchange::Submitted Exchange::Submit(Request request) {
    Submitted result = Submitted::Sent;
    // Only a lease puts the lease's requests on the line.
    if (request.origin == Origin::Lease) request.origin = Origin::Button;
    if (request.origin == Origin::Button) lastKind_ = request.kind;
    if (lease_) {
        // A poll's moment passes while another user holds the line; a
        // button's request waits until the line is given back.
        if (request.origin == Origin::Poll) {
            Tell(request, Outcome::Held);
        } else {
            queue_.push_back(std::move(request));
        }
        result = Submitted::LineHeld;
    } else if (!comm_.PortOpen()) {
        Tell(request, Outcome::NotSent);
        result = Submitted::PortClosed;
    } else if (inFlight_ || !queue_.empty() || Settling()) {
        // A request in flight, others before this one, or a burst that has
        // ended but not yet settled: the line is not this request's yet.
        queue_.push_back(std::move(request));
        result = Submitted::Queued;
    } else {
        Send(std::move(request));
    }
    Deliver();
    return result;
}

void Exchange::SubmitLeased(Lease& lease, Request request) {
    request.origin = Origin::Lease;
    if (lease_ != &lease) {
        Tell(request, Outcome::NotSent);
    } else if (!comm_.PortOpen()) {
        Tell(request, Outcome::NotSent);
    } else if (!lent_ || inFlight_ || !leased_.empty() || Settling()) {
        leased_.push_back(std::move(request));
    } else {
        Send(std::move(request));
    }
    Deliver();
}

void Exchange::Send(Request request) {
    // Bytes still held from before this request (the tail of line noise, an
    // answer that came too late) would be glued to the front of its reply.
    if (comm_.DataLen() > 0) comm_.GetData();
    burst_.Clear();
    misheard_.clear();
    misheardAt_ = 0;
    garbled_ = false;
    inFlight_ = std::move(request);
    if (inFlight_->origin == Origin::Button) lastKind_ = inFlight_->kind;
    late_.Reset();
    if (inFlight_->counted) Count(inFlight_->frame, LinkEvent::Sent);
    // A window of the borrower's own opens as the request starts: armed
    // before the write, so that the write's own time is part of it, as the
    // window's arithmetic has it.
    const bool ownWindow = inFlight_->timing.answerMs > 0;
    if (ownWindow) {
        inFlight_->sentAt = platform::GetTickCount();
        deadline_->restart(inFlight_->timing.answerMs + comm_.RoundTripMs());
    }
    const bool written = comm_.SendData(inFlight_->frame);
    if (!ownWindow) inFlight_->sentAt = platform::GetTickCount();
    last_ = inFlight_;
    last_->done = nullptr;
    Later([this, sent = *last_, written] { emit Sent(sent, written); });
    if (!written) {
        // A port that takes no bytes is as good as gone: say so, and let the
        // user open it again.
        comm_.CloseComm();
        Finish(Outcome::WriteFailed);
        Later([this] { emit Lost(); });
        return;
    }
    if (!ownWindow)
        deadline_->restart(AnswerDeadlineMs(inFlight_->frame.size(), comm_.Format(), turnaroundMs_) +
                           comm_.RoundTripMs());
}

void Exchange::Advance() {
    SwitchReader();
    while (!inFlight_ && !Settling()) {
        if (lease_ && !lent_) {
            Grant();
            if (portLent_) return;
        }
        std::deque<Request>& waiting = lease_ ? leased_ : queue_;
        if (waiting.empty()) return;
        Request next = std::move(waiting.front());
        waiting.pop_front();
        if (!comm_.PortOpen()) {
            Tell(next, Outcome::NotSent);
            continue;
        }
        Send(std::move(next));
    }
}

std::unique_ptr<Lease> Exchange::Borrow(Lease::Use use, const QString& holder) {
    if (lease_) return nullptr;
    std::unique_ptr<Lease> lease(new Lease(*this, comm_, comm_.PortOpen(), use, holder));
    lease_ = lease.get();
    // Polls waiting their turn would come too late to mean anything.
    std::deque<Request> kept;
    for (Request& r : queue_) {
        if (r.origin == Origin::Poll)
            Tell(r, Outcome::Held);
        else
            kept.push_back(std::move(r));
    }
    queue_ = std::move(kept);
    Later([this] { emit HeldChanged(true); });
    Advance();
    Deliver();
    return lease;
}

void Exchange::Grant() {
    lent_ = true;
    portLent_ = lease_->Kind() == Lease::Use::Port;
    deadline_->stop();
    settle_->stop();
    if (portLent_) {
        // The borrower may open other ports (detection does): what was
        // learnt of the adapter may not hold when the line comes back.
        echo_ = Echo::Unknown;
        if (reading_) {
            // The borrower drives the port as the window does, by its poll.
            reading_ = false;
            fastRead_->stop();
            burst_.Clear();
            comm_.ResumePolling();
        }
    } else {
        // A session's windows are milliseconds long: the exchange reads the
        // line itself while the borrower holds it.
        SwitchReader();
        burst_.Clear();
    }
    // What came before the lease answers nothing the borrower asks.
    if (comm_.DataLen() > 0) comm_.GetData();
    Later([lease = QPointer<Lease>(lease_)] {
        if (lease) lease->BecomeReady();
    });
}

void Exchange::Release(Lease& lease) {
    if (lease_ != &lease) return;
    lease_ = nullptr;
    lent_ = false;
    portLent_ = false;
    // The borrower has gone: nobody is left to hear its requests. One still
    // on the line ends there, so that its answer is not taken for the next.
    if (inFlight_ && inFlight_->origin == Origin::Lease) inFlight_->done = nullptr;
    std::deque<Request> waiting = std::move(leased_);
    leased_.clear();
    for (Request& r : waiting) r.done = nullptr;
    // What the borrower left in the buffer answers nothing of ours.
    if (!inFlight_ && comm_.DataLen() > 0) comm_.GetData();
    Later([this] { emit HeldChanged(false); });
    Advance();
    Deliver();
}

void Exchange::OnComm() {
    if (portLent_) return;
    settle_->restart(kSettleMs);
}

void Exchange::OnSettled() {
    settle_->stop();
    if (portLent_) return;
    if (reading_) {
        if (!burst_.Empty()) Hear(burst_.Take());
    } else if (comm_.DataLen() > 0) {
        const platform::Tick firstIn = comm_.BurstStartedAt();
        Hear(Burst{comm_.GetData(), {{0, firstIn}}});
    }
    Advance();
    Deliver();
}

// What the answer to the request in flight tells about the line: whether the
// adapter echoes, and the station's turnaround.
void Exchange::LearnFromAnswer(bool echoed, bool counted, platform::Tick firstIn) {
    if (inFlight_->frame[1] != kv27::kFnWriteSingle) {
        // A read's answer tells whether the adapter echoes: its reply
        // never looks like the request.
        echo_ = echoed ? Echo::Yes : Echo::No;
    }
    if (counted) {
        // From the request's last byte out to the reply's first byte in.
        const platform::Tick lastOut =
            inFlight_->sentAt + static_cast<platform::Tick>(serial::WireMs(inFlight_->frame.size(), comm_.Format()));
        const auto turnaround = static_cast<std::int32_t>(firstIn - lastOut);
        stats_.Turnaround(StationOf(inFlight_->frame), static_cast<std::uint32_t>(std::max(0, turnaround)));
    }
}

void Exchange::Hear(const Burst& heardBurst) {
    const Bytes& burst = heardBurst.bytes;
    const std::optional<Request>& against = inFlight_ ? inFlight_ : last_;
    std::span<const std::uint8_t> reply = burst;
    bool echoOnly = false;
    if (against) {
        reply = kv27::DropLocalEcho(against->frame, burst);
        if (reply.empty()) {
            // Only the request came back. A write is answered with its
            // own echo, so for a write this is the answer; for a read it
            // is the adapter's echo, and the reply may still follow.
            if (against->frame.size() > 1 && against->frame[1] == kv27::kFnWriteSingle)
                reply = burst;
            else
                echoOnly = true;
        }
    }
    // The reply began with the piece that holds its first byte, not with an
    // adapter's echo before it.
    const platform::Tick firstIn = heardBurst.At(burst.size() - reply.size());
    // A frame after a request that is not counted (a scan's late answer) is
    // not counted either.
    const bool counted = inFlight_ ? inFlight_->counted : (!last_ || last_->counted);
    if (echoOnly) {
        // A frame that answers nothing: counted apart from the request's
        // own outcome, which is still to come.
        if (inFlight_ && counted) Count(inFlight_->frame, LinkEvent::NotAnAnswer);
        return;
    }
    Heard heard;
    heard.reply.assign(reply.begin(), reply.end());
    heard.match = against ? kv27::MatchReply(against->frame, heard.reply)
                          : (kv27::CheckCRC(heard.reply, heard.reply.size()) ? kv27::ReplyMatch::Foreign
                                                                             : kv27::ReplyMatch::Garbled);
    if (against) {
        heard.against = *against;
        heard.against->done = nullptr;
    }
    const bool answers =
        inFlight_ && (heard.match == kv27::ReplyMatch::Answer || heard.match == kv27::ReplyMatch::Exception);
    if (answers) LearnFromAnswer(reply.size() < burst.size(), counted, firstIn);
    const bool garbled = heard.match == kv27::ReplyMatch::Garbled;
    const bool exception = heard.match == kv27::ReplyMatch::Exception;
    const Bytes bytes = heard.reply;
    Later([this, heard = std::move(heard)] { emit Received(heard); });
    if (answers) {
        // A gateway that heard nothing from its station says so: that is no
        // answer from the module, whatever way it came.
        if (exception && kv27::GatewayTargetSilent(bytes)) {
            Finish(Outcome::NoAnswer, bytes, firstIn);
            return;
        }
        Finish(exception ? Outcome::Exception : Outcome::Answered, bytes, firstIn);
        return;
    }
    if (!inFlight_) {
        // Nothing was waiting for it: a frame heard apart from any request,
        // counted against the station it names.
        if (counted) Count(bytes, LinkEvent::NotAnAnswer);
        return;
    }
    // Not the answer: the request waits on for a better one, and ends with
    // this if none comes. A bad CRC is the request's outcome then; another
    // station's frame is a frame heard apart.
    misheard_ = bytes;
    misheardAt_ = firstIn;
    garbled_ = garbled_ || garbled;
    if (!garbled && counted) Count(inFlight_->frame, LinkEvent::NotAnAnswer);
    // A borrower with a quiet rule of its own takes the first burst as the
    // end of its request, whatever it holds.
    if (inFlight_->timing.quietMs > 0) EndUnanswered();
}

void Exchange::Gather(platform::MicroTick now) {
    // A borrower that gave the line back may start the port's poll again
    // after its lease has ended; the two must never share the line's bytes.
    if (!comm_.PollingPaused()) comm_.PausePolling();
    if (comm_.DataLen() > 0) burst_.Add(comm_.GetData(), now);
    // A vanished device closes the port here and ends everything in flight.
    const Bytes bytes = comm_.ReadNow();
    if (!bytes.empty()) {
        burst_.Add(bytes, now);
        // Whatever does not complete as a reply ends as the window's bursts
        // do, or by its borrower's quiet rule.
        settle_->restart(QuietMs());
    }
}

void Exchange::OnFastRead() {
    if (!reading_) return;
    const platform::MicroTick now = platform::GetMicroCount();
    Gather(now);
    if (inFlight_ && inFlight_->frame.size() > 1 && inFlight_->frame[1] != kv27::kFnWriteSingle &&
        burst_.StartsWith(inFlight_->frame))
        echo_ = Echo::Yes;
    const bool whole = comm_.WholeFrames();
    if (inFlight_ && (burst_.Complete(inFlight_->frame, comm_.Format(), now, echo_, whole) ||
                      (!inFlight_->previous.empty() &&
                       burst_.Complete(inFlight_->previous, comm_.Format(), now, Echo::No, whole)))) {
        settle_->stop();
        Hear(burst_.Take());
        Advance();
    }
    Deliver();
}

bool Exchange::OnlyEcho() const {
    return reading_ && inFlight_ && !burst_.Empty() && burst_.StartsWith(inFlight_->frame) &&
           burst_.Size() == inFlight_->frame.size();
}

void Exchange::SetFastReplies(bool on) {
    fast_ = on;
    comm_.SetLowLatency(on);
    SwitchReader();
    Deliver();
}

void Exchange::SwitchReader() {
    // A session holding the line reads it fast whatever the window's timing.
    const bool want = (fast_ || lent_) && !portLent_;
    if (want == reading_) return;
    // A burst is ended by the reader that began collecting it.
    if (inFlight_ || BurstOpen()) return;
    reading_ = want;
    if (reading_) {
        comm_.PausePolling();
        if (comm_.DataLen() > 0) comm_.GetData();
    } else {
        fastRead_->stop();
        comm_.ResumePolling();
    }
}

void Exchange::PaceReader() {
    if (!reading_) return;
    const int step = inFlight_ || !burst_.Empty() ? kFastReadMs : serial::cComm::kPollMs;
    if (!fastRead_->enabled() || fastRead_->interval() != step) fastRead_->restart(step);
}

bool Exchange::BurstOpen() const { return Settling() || (reading_ ? !burst_.Empty() : comm_.RecvPending()); }

void Exchange::OnDeadline() {
    deadline_->stop();
    if (!inFlight_) return;
    // An answer that started in time belongs to this request even when its
    // burst ends later: wait for it to settle.
    const int capMs = inFlight_->timing.capMs > 0 ? inFlight_->timing.capMs + comm_.RoundTripMs() : 0;
    if (capMs > 0) {
        // A last look at the line as the window ends: a reply whose first
        // byte is there now began in time.
        if (reading_) Gather(platform::GetMicroCount());
        if (!inFlight_) {
            Deliver();
            return;
        }
        const auto elapsed = static_cast<int>(platform::GetTickCount() - inFlight_->sentAt);
        if (BurstOpen() && !OnlyEcho() && elapsed < capMs) {
            deadline_->restart(capMs - elapsed);
            return;
        }
        if (reading_ && !burst_.Empty()) {
            // A burst that never falls quiet is judged as it stands.
            settle_->stop();
            Hear(burst_.Take());
        }
    } else if (late_.WaitAgain(BurstOpen())) {
        deadline_->restart(serial::LateBurst::kRecheckMs);
        return;
    }
    if (inFlight_) EndUnanswered();
    Advance();
    Deliver();
}

// The request in flight ends without its answer: with what was heard instead.
void Exchange::EndUnanswered() { Finish(garbled_ ? Outcome::Garbled : Outcome::NoAnswer, misheard_, misheardAt_); }

void Exchange::Finish(Outcome outcome, const Bytes& reply, platform::Tick firstIn) {
    deadline_->stop();
    std::optional<Request> ended = std::move(inFlight_);
    inFlight_.reset();
    if (!ended) return;
    if (ended->counted) {
        // Every request that was tried lands in exactly one outcome.
        switch (outcome) {
            case Outcome::Answered: Count(ended->frame, LinkEvent::Answered); break;
            case Outcome::Exception: Count(ended->frame, LinkEvent::Exception); break;
            case Outcome::Garbled: Count(ended->frame, LinkEvent::BadCrc); break;
            case Outcome::WriteFailed: Count(ended->frame, LinkEvent::NotSent); break;
            default: Count(ended->frame, LinkEvent::NoAnswer); break;
        }
    }
    Tell(*ended, outcome, reply, firstIn);
}

void Exchange::CancelAll(Outcome outcome) {
    deadline_->stop();
    if (inFlight_) Finish(outcome);
    for (std::deque<Request>* q : {&queue_, &leased_}) {
        std::deque<Request> waiting = std::move(*q);
        q->clear();
        for (Request& r : waiting) Tell(r, outcome);
    }
}

void Exchange::OnLineLost() {
    CancelAll(Outcome::Cancelled);
    settle_->stop();
    burst_.Clear();
    echo_ = Echo::Unknown;
    Later([this] { emit Lost(); });
    if (lease_ && lease_->onOpenLine_) {
        // The open line the lease was taken on is gone: the borrower has
        // nothing left to drive, and the line is nobody's.
        Lease* lease = std::exchange(lease_, nullptr);
        lent_ = false;
        portLent_ = false;
        Later([l = QPointer<Lease>(lease)] {
            if (l) l->End();
        });
        lease->exchange_ = nullptr;
        Later([this] { emit HeldChanged(false); });
    }
    Deliver();
}

void Exchange::PortClosed(Adapter next) {
    CancelAll(Outcome::Cancelled);
    burst_.Clear();
    if (next == Adapter::Other) echo_ = Echo::Unknown;
    Deliver();
}

void Exchange::Withdraw(Origin origin) {
    std::deque<Request> kept;
    for (Request& r : queue_) {
        if (r.origin == origin)
            Tell(r, Outcome::Cancelled);
        else
            kept.push_back(std::move(r));
    }
    queue_ = std::move(kept);
    Deliver();
}

}  // namespace line
