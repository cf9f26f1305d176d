#pragma once

#include "CommandLine.h"
#include "line/Sequence.h"
#include "platform/TickCount.h"
#include "protocol/Bytes.h"
#include "protocol/RegisterMap.h"

#include <QObject>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace line {
class Line;
}

namespace ctl {

// How one request ended, as the exit status tells it.
struct Reply {
    Exit code = Exit::Done;
    Bytes bytes;                     // the answer (or the exception reply)
    std::uint8_t exceptionCode = 0;  // ExceptionReply only
    platform::Tick sentAt = 0;
    platform::Tick endedAt = 0;
};

// The tool's requests on the line's step sequencer, waited for with its one
// blocking call: the exchange's timers and the port's reads run meanwhile,
// and every rule of the line (echo, matching, station, deadline, following
// the module to new settings) is the line layer's.
class Link : public QObject {
    Q_OBJECT
public:
    // The line outlives the link.
    explicit Link(line::Line& line, QObject* parent = nullptr);

    // Sends the request (its bytes before the CRC) and waits for its end.
    Reply Call(const Bytes& request);
    // Runs the steps and waits for their end (the tool's steps do not go to
    // the monitor: it has none).
    line::SequenceEnd Run(std::vector<line::Step> steps);
    // One more step at the end of the run going (from a step's `ended` or `take`).
    void Append(line::Step step);
    // Makes the line follow a step's change: the program reopens its port.
    void SetFollower(line::Sequence::Follower follower) { sequence_->SetFollower(std::move(follower)); }
    // Ends what runs after the request in flight (an interrupt).
    void Stop() { sequence_->Stop(); }
    // The device went away since the link was made.
    bool LineLost() const { return lost_; }

    // A request's ending as the exit status tells it.
    static Reply ReplyOf(const line::Result& heard);
    // A step of the tool's: the request's bytes before the CRC.
    static line::Step StepOf(const Bytes& request);
    // A read of one register into `into`, which must outlive the run.
    static line::Step ValueStep(const Bytes& request, std::optional<std::uint16_t>& into);
    // A read of the four offsets into `into`, which must outlive the run.
    static line::Step OffsetsStep(std::uint8_t station, std::array<std::int16_t, kv27::kChannelCount>& into);

private:
    line::Line& line_;
    line::Sequence* sequence_;
    bool lost_ = false;
};

}  // namespace ctl
