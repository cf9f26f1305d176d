#pragma once

#include "platform/TickCount.h"
#include "protocol/Bytes.h"
#include "protocol/ReplyMatch.h"

#include <QObject>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

namespace serial {
class cComm;
}
namespace platform {
class Timer;
}

namespace console {

// Who put a request on the line.
enum class Origin { Button, Poll };

// How one request ended.
enum class Outcome {
    Answered,     // a reply that answers it came in
    Exception,    // the module answered with a Modbus exception
    NoAnswer,     // nothing that answers it came in time
    NotSent,      // the port was closed, or detection or a scan held the line
    WriteFailed,  // the frame did not go out; the port is closed now
    Cancelled,    // the port was closed or lost before the answer came
};

// One request: what it expects back and exactly what went on the wire.
struct Request {
    int kind = 0;             // the reply kind expected (CmdType)
    Bytes frame;              // as written, CRC included
    std::uint16_t guard = 0;  // the guard value the frame carries (restart, reset)
    Origin origin = Origin::Button;
    bool echo = true;  // the frame and its reply go to the monitor
    // Called once when the request has ended, however it ended.
    std::function<void(Outcome, const Bytes& reply)> done;
};

// Owns the line between the window and the module: one request at a time is
// in flight, with the time it went out and the settle timer that waits for
// its reply. A request handed in while another is in flight, or while a burst
// is still settling, waits its turn: every reply is measured against the
// request it answers, and no request's flush can eat another's reply.
//
// A burst that settles is reported with Received after any local echo of the
// request is dropped, with how it matches the request in flight (or, when none
// is, the last one sent: a late duplicate is still recognised). Detection and
// the station scan borrow the line with Lend: requests are refused and bursts
// are left to them until TakeBack.
class Exchange : public QObject {
    Q_OBJECT
public:
    enum class Submitted { Sent, Queued, PortClosed, LineLent };

    // The reply settle time after a burst's end.
    static constexpr int kSettleMs = 300;
    // Time the module and the adapter may take before the first byte of an
    // answer, beyond the frames' own time on the wire.
    static constexpr int kTurnaroundMs = 500;
    // A burst still arriving at the deadline is waited for in these steps, at
    // most kLateBurstLimitMs in all: a line that never falls quiet must not
    // hold the next request up for ever.
    static constexpr int kRecheckMs = 50;
    static constexpr int kLateBurstLimitMs = 1000;
    // The longest reply the console asks for: four registers.
    static constexpr std::size_t kLongestReply = 13;

    Exchange(serial::cComm& comm, platform::Timer& settleTimer, QObject* parent = nullptr);
    ~Exchange() override;

    Submitted Submit(Request request);

    // The kind of reply expected: that of the request in flight, else of the
    // last one handed in; -1 while the line is lent out.
    int CmdType() const;
    const Request* InFlight() const { return inFlight_ ? &*inFlight_ : nullptr; }
    std::size_t Waiting() const { return queue_.size(); }
    bool Idle() const { return !inFlight_ && queue_.empty(); }

    void Lend();
    void TakeBack();
    bool Lent() const { return lent_; }

    // The user closed the port: whatever is in flight or waiting ends.
    void PortClosed();
    // Requests of one origin that have not gone out yet are dropped (a watch
    // that stops); their done is told Cancelled.
    void Withdraw(Origin origin);

    // Milliseconds of a number of bytes on the wire at a rate, eleven bits a
    // byte (start, eight data, parity or a second stop, stop), rounded up.
    static int WireMs(std::size_t bytes, long baud);
    // How long after the request went out the first byte of an answer must
    // have come.
    static int AnswerDeadlineMs(std::size_t requestBytes, long baud);
    // The shortest time one answered request takes from send to decode at a
    // rate: both frames on the wire, the turnaround, the end of the burst
    // (three 50 ms polls at most) and the settle time.
    static int CycleMs(std::size_t requestBytes, std::size_t replyBytes, long baud);

signals:
    void Sent(const console::Request& request, bool written);
    // `against` is the request the reply was measured against, null when no
    // request has gone out yet.
    void Received(const console::Request* against, const Bytes& reply, kv27::ReplyMatch match);
    // The device went away; the port is closed already.
    void Lost();

private:
    void Send(Request request);
    void SendNext();
    void OnComm();
    void OnSettled();
    void OnDeadline();
    void OnLineLost();
    void Finish(Outcome outcome, const Bytes& reply = {});
    void CancelAll(Outcome outcome);
    bool Settling() const;

    serial::cComm& comm_;
    platform::Timer& settle_;
    platform::Timer* deadline_ = nullptr;
    std::optional<Request> inFlight_;
    std::optional<Request> last_;
    std::deque<Request> queue_;
    platform::Tick sentAt_ = 0;
    int lateWaitedMs_ = 0;
    int lastKind_ = 0;
    bool lent_ = false;
};

}  // namespace console
