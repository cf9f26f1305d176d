#pragma once

// Requests that belong together, one at a time through the exchange (or a
// lease), stopping at the first that fails: a configuration read, a profile
// written and read back, a value set and read back, a calibration's write.
//
// How the module takes a new rate, parity or stop bits (and a new address):
// it answers the write under the old ones and runs at the new ones from then
// on; it does not wait for a restart. A step that writes one of them says so
// (Step::follows), and once it is answered the sequence has the line follow
// before the next step goes out. A new address needs nothing of the line:
// whoever plans the steps addresses the later ones to it.

#include "Request.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace platform {
class Timer;
}

namespace line {

class Lease;
class Line;

// The line settings a step changes, as the port's lists count them: stop
// bits 0 = one, 1 = two; parity 0 none, 1 odd, 2 even.
struct LineChange {
    std::optional<std::uint32_t> baud;
    std::optional<int> stopBits;
    std::optional<int> parity;
    bool Empty() const { return !baud && !stopBits && !parity; }
};

struct Step {
    Request request;  // its own done is not used: the step's are below
    // Takes an answered step's reply into the caller's data; false when the
    // reply holds nothing the module can have: the sequence stops there.
    std::function<bool(const Bytes& reply)> take;
    // Told how the step ended, whatever the outcome, before the next goes out;
    // it may destroy the sequence.
    std::function<void(const Result&)> ended;
    LineChange follows;
    // The sequence goes on whatever this step's outcome: a write whose
    // read-back, next, says what the module holds.
    bool goesOn = false;
    // The step goes out this long after the one before it ended: a module
    // asked again while it restarts.
    int afterMs = 0;
};

struct SequenceEnd {
    enum class How {
        Done,         // every step answered (or gone on past)
        Failed,       // a step was not answered: `last` says how
        Unreadable,   // a step's reply held nothing the module can have
        NotFollowed,  // the module took a new setting the line could not follow
        Stopped,      // stopped between steps
    };
    How how = How::Done;
    std::size_t step = 0;  // the step it ended at; the number of steps when done
    Result last;           // how that step ended (the last one when done)
    bool Ok() const { return how == How::Done; }
};

class Sequence : public QObject {
    Q_OBJECT
public:
    // Makes the line follow a step's change; false when it could not.
    using Follower = std::function<bool(const LineChange&)>;

    // Through the line's exchange. The default follower opens the port again
    // at the new settings, keeping what the line knows of its adapter.
    explicit Sequence(Line& line, QObject* parent = nullptr);
    // Through a lease, which must outlive the sequence. A borrower does not
    // change the line's settings: a step that would ends NotFollowed.
    explicit Sequence(Lease& lease, QObject* parent = nullptr);
    ~Sequence() override;

    void SetFollower(Follower follower) { follower_ = std::move(follower); }

    // Runs the steps; false (and nothing sent) while a run is going or the
    // line is closed (the lease ended). Finished comes once for the run.
    bool Start(std::vector<Step> steps);
    // One more step at the end of the run going, or a new run when none is
    // (its `ended` told NotSent when nothing can go out). A step's `ended` or
    // `take` may append the steps that follow from what it heard.
    void Append(Step step);
    // Ends the run once the step in flight has ended (Stopped).
    void Stop();
    bool Running() const { return running_; }

    // The blocking form for a program without a window: runs the steps and
    // waits in an event loop for their end (a run going is stopped first).
    SequenceEnd Run(std::vector<Step> steps);

signals:
    // A step's frame goes out now.
    void Sending(const line::Request& request);
    // The line follows the module: the port is open at these settings now.
    void Followed(std::uint32_t baud, int stopBits, int parity);
    void Finished(const line::SequenceEnd& end);

private:
    void Next();
    void Paused();
    void OnEnded(std::size_t index, const Result& result);
    bool FollowLine(const LineChange& change);
    void Finish(SequenceEnd::How how, std::size_t index, const Result& last);

    Line* line_ = nullptr;
    QPointer<Lease> lease_;
    Follower follower_;
    platform::Timer* pause_;
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    bool running_ = false;
    bool stopping_ = false;
    bool inFlight_ = false;
    bool pausing_ = false;
    std::size_t waited_ = 0;   // the step whose pause has passed, plus one
    bool submitting_ = false;  // a done told within the submit is taken after it
    std::optional<Result> early_;
    std::uint64_t run_ = 0;  // a done of an earlier run finds another number
    Result lastResult_;
};

}  // namespace line
