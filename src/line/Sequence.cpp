/*
 * Runs a list of steps one at a time, each a request submitted to the line's exchange or to a
 * lease, and reports the run's end once through Finished. Start resets the run and calls Next,
 * which either arms the pause timer for a step with afterMs or submits the step's request with a
 * done callback tagged with the run number and index. OnEnded calls the step's handlers, decides
 * whether the run ends and otherwise moves next_ on and calls Next again. Finish clears the run
 * and bumps run_, so a done still owed to it is dropped. Run wraps Start in a local event loop
 * that Finished quits.
 */
#include "Sequence.h"

#include "Exchange.h"
#include "Lease.h"
#include "Line.h"
#include "platform/Timer.h"
#include "serial/SerialLibrary.h"
#include "serial/cComm.h"

#include <QEventLoop>

namespace line {
namespace {

struct PortNow {
    std::uint32_t baud;
    int stopBits;
    int parity;
};

// Any stop-bits code other than kStop2 reads as 0 and any parity other than odd or even as 0; the
// rate comes from Baudrate, not from the settings.
PortNow SettingsOf(const PortInfo& port) {
    const serial::CommSettings now = port.Settings();
    return {static_cast<std::uint32_t>(port.Baudrate()), now.StopBitsCode == serial::SerialLibrary::kStop2 ? 1 : 0,
            now.ParityCode == serial::SerialLibrary::kParityOdd    ? 1
            : now.ParityCode == serial::SerialLibrary::kParityEven ? 2
                                                                   : 0};
}

}  // namespace

Sequence::Sequence(Line& line, QObject* parent) : QObject(parent), line_(&line), pause_(new platform::Timer(this)) {
    connect(pause_, &platform::Timer::timeout, this, &Sequence::Paused);
    // A change fills only what it names from the port as it stands: a change of baud 19200 alone
    // reopens at 19200 with the current stop bits and parity; true only when Reopen reports
    // Opened.
    follower_ = [this](const LineChange& change) {
        PortNow now = SettingsOf(line_->Port());
        now.baud = change.baud.value_or(now.baud);
        now.stopBits = change.stopBits.value_or(now.stopBits);
        now.parity = change.parity.value_or(now.parity);
        return line_->Reopen(static_cast<std::int32_t>(now.baud), now.stopBits, now.parity) == serial::cComm::Opened;
    };
}

// line_ stays null, so FollowLine returns false and any answered step with a non-empty follows
// ends the run NotFollowed.
Sequence::Sequence(Lease& lease, QObject* parent) : QObject(parent), lease_(&lease), pause_(new platform::Timer(this)) {
    connect(pause_, &platform::Timer::timeout, this, &Sequence::Paused);
}

Sequence::~Sequence() = default;

bool Sequence::Start(std::vector<Step> steps) {
    if (running_) return false;
    // Through a line the port must be open; through a lease it must still exist and not have
    // ended.
    if (line_ ? !line_->PortOpen() : (!lease_ || lease_->Ended())) return false;
    steps_ = std::move(steps);
    next_ = 0;
    running_ = true;
    stopping_ = false;
    lastResult_ = {};
    // Dones still owed to an earlier run carry the old number and are ignored.
    ++run_;
    Next();
    return true;
}

void Sequence::Append(Step step) {
    if (running_) {
        steps_.push_back(std::move(step));
        // While a pause runs Next returns at once, and the new step waits its turn at the end.
        if (!inFlight_) Next();
        return;
    }
    const auto ended = step.ended;
    std::vector<Step> steps;
    steps.push_back(std::move(step));
    // Not running here, Start fails only when the line is closed or the lease gone, and the step's
    // ended then hears NotSent.
    if (Start(std::move(steps)) || !ended) return;
    // Nothing can go out: the step hears so, as it would have from the line.
    Result r;
    r.outcome = Outcome::NotSent;
    ended(r);
}

void Sequence::Stop() {
    if (!running_) return;
    stopping_ = true;
    // A pause ends at once: nothing is on the line.
    if (!inFlight_) Finish(SequenceEnd::How::Stopped, next_, lastResult_);
}

void Sequence::Paused() {
    pause_->stop();
    pausing_ = false;
    // Marks step next_'s pause as passed, so Next sends it instead of pausing again: next_ 2 gives
    // waited_ 3.
    waited_ = next_ + 1;
    Next();
}

void Sequence::Next() {
    // Each case waits for a later call: OnEnded for the step in flight, Paused for the timer.
    if (!running_ || inFlight_ || pausing_) return;
    if (stopping_) return Finish(SequenceEnd::How::Stopped, next_, lastResult_);
    if (next_ == steps_.size()) return Finish(SequenceEnd::How::Done, next_, lastResult_);
    const std::size_t index = next_;
    // waited_ equals index + 1 only right after this step's pause, so each step with afterMs
    // pauses once.
    if (steps_[index].afterMs > 0 && waited_ != index + 1) {
        pausing_ = true;
        pause_->restart(steps_[index].afterMs);
        return;
    }
    Request request = steps_[index].request;
    QPointer<Sequence> self(this);
    const std::uint64_t run = run_;
    request.done = [self, run, index](const Result& r) {
        if (!self || self->run_ != run) return;
        // A done called from within Submit is held in early_ and handled after Submit returns, so
        // OnEnded never runs inside the submit.
        if (self->submitting_) {
            self->early_ = r;
            return;
        }
        self->OnEnded(index, r);
    };
    inFlight_ = true;
    emit Sending(request);
    submitting_ = true;
    if (lease_)
        lease_->Submit(std::move(request));
    else if (line_)
        line_->Exchange().Submit(std::move(request));
    submitting_ = false;
    if (auto early = std::exchange(early_, std::nullopt)) OnEnded(index, *early);
}

void Sequence::OnEnded(std::size_t index, const Result& result) {
    lastResult_ = result;
    // A handler of `ended` may append (the vector moves) or drop the
    // sequence itself (its owner gave the line up).
    const Step step = steps_[index];
    const QPointer<Sequence> self(this);
    // Until it returns the step counts as in flight: a stop there ends the
    // run after this step, an appended step waits its turn.
    if (step.ended) step.ended(result);
    // The sequence was destroyed in the handler: no member may be touched.
    if (!self) return;
    const bool answered = result.outcome == Outcome::Answered;
    // The reply is taken while the step still counts as in flight: a step
    // that `take` appends goes out after this one, not in its place.
    const bool readable = !running_ || !answered || !step.take || step.take(result.reply);
    inFlight_ = false;
    if (!running_) return;
    // A stop asked for in the handlers is seen by Next, which ends the run Stopped at index + 1.
    if (!answered && !step.goesOn) return Finish(SequenceEnd::How::Failed, index, result);
    if (!readable) return Finish(SequenceEnd::How::Unreadable, index, result);
    // Only an answered step moves the line; an unanswered goesOn step leaves it as it is.
    if (answered && !step.follows.Empty() && !FollowLine(step.follows))
        return Finish(SequenceEnd::How::NotFollowed, index, result);
    next_ = index + 1;
    Next();
}

bool Sequence::FollowLine(const LineChange& change) {
    if (!line_ || !follower_ || !follower_(change)) return false;
    // Followed reports the settings read back from the port, not those asked for.
    const PortNow now = SettingsOf(line_->Port());
    emit Followed(now.baud, now.stopBits, now.parity);
    return true;
}

void Sequence::Finish(SequenceEnd::How how, std::size_t index, const Result& last) {
    // running_ is false and steps_ cleared before Finished goes out, so a receiver may Start a new
    // run at once.
    pause_->stop();
    pausing_ = false;
    waited_ = 0;
    running_ = false;
    stopping_ = false;
    ++run_;
    SequenceEnd end;
    end.how = how;
    end.step = index;
    end.last = last;
    steps_.clear();
    emit Finished(end);
}

SequenceEnd Sequence::Run(std::vector<Step> steps) {
    SequenceEnd end;
    // With a step in flight, Stop leaves the run going, so Start below fails and Run returns
    // Failed with NotSent.
    if (running_) Stop();
    bool ended = false;
    QEventLoop loop;
    // Connected before Start, since a run may end inside it: empty steps make Next finish Done at
    // once, and ended then keeps exec from running.
    const auto connection = connect(this, &Sequence::Finished, &loop, [&](const SequenceEnd& e) {
        end = e;
        ended = true;
        loop.quit();
    });
    if (!Start(std::move(steps))) {
        end.how = SequenceEnd::How::Failed;
        end.last.outcome = Outcome::NotSent;
        ended = true;
    }
    if (!ended) loop.exec();
    disconnect(connection);
    return end;
}

}  // namespace line
