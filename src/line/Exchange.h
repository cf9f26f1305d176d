#pragma once

#include "Lease.h"
#include "LinkStats.h"
#include "ReplyBurst.h"
#include "Request.h"
#include "serial/LateBurst.h"
#include "serial/WireTime.h"

#include <QObject>
#include <QString>

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace serial {
class cComm;
}
namespace platform {
class Timer;
}

namespace line {

// The line between its users and the module: one request at a time is in
// flight, with the time it went out and the settle timer that waits for its
// reply. A request handed in while another is in flight, or while a burst is
// still settling, waits its turn: every reply is measured against the request
// it answers, and no request's flush can eat another's reply.
//
// A borrower (a calibration, a scan, detection) takes the whole line with
// Borrow: the lease is ready once the request in flight has ended; meanwhile
// and until it is given back, only the borrower's requests go out, others
// wait and polls are not made.
//
// Nothing its users do about an outcome runs inside the exchange's own work:
// every outcome (a frame sent, a burst heard, a request ended, the line held
// or free or lost) is queued while the exchange works and handed out, in
// order and by value, once its state is whole again. A handler that opens a
// message box (a nested event loop) therefore finds the exchange at rest,
// and whatever the line does meanwhile is handled as at any other time.
class Exchange : public QObject {
    Q_OBJECT
public:
    enum class Submitted { Sent, Queued, PortClosed, LineHeld };

    // The reply settle time after a burst's end.
    static constexpr int kSettleMs = 300;
    // Time the module and the adapter may take before the first byte of an
    // answer, beyond the frames' own time on the wire.
    static constexpr int kTurnaroundMs = 500;
    // The longest reply the console asks for: four registers.
    static constexpr std::size_t kLongestReply = 13;
    // With fast replies, the exchange reads the line itself: this often
    // while a request is in flight or a burst is coming in, at the port
    // object's pace while the line is idle.
    static constexpr int kFastReadMs = 1;
    // Beyond the wire and the silence: the read's step and the tick's
    // resolution.
    static constexpr int kFastMarginMs = 2;

    explicit Exchange(serial::cComm& comm, QObject* parent = nullptr);
    ~Exchange() override;

    Submitted Submit(Request request);

    // The kind of reply expected: that of the button request in flight, else
    // of the last one handed in; -1 while the line is lent out.
    int CmdType() const;
    bool InFlight() const { return inFlight_.has_value(); }
    std::size_t Waiting() const { return queue_.size(); }
    bool Idle() const { return !inFlight_ && queue_.empty(); }

    // The whole line for one borrower; null while another holds it.
    // `holder` names the borrower to whoever finds the line held.
    std::unique_ptr<Lease> Borrow(Lease::Use use = Lease::Use::Session, const QString& holder = {});
    // A lease is taken (ready or waiting for the request in flight).
    bool Held() const { return lease_ != nullptr; }
    // Who holds the line; empty while nobody does.
    QString Holder() const;

    // The port was closed: whatever is in flight or waiting ends. Unless it
    // is to open again on the same adapter, what was learnt of the adapter
    // is forgotten.
    enum class Adapter { Other, Same };
    void PortClosed(Adapter next = Adapter::Other);
    // Requests of one origin that have not gone out yet are dropped (a watch
    // that stops); their done is told Cancelled.
    void Withdraw(Origin origin);

    // Fast replies (off: the window's timing, a burst ends on the port's
    // 50 ms poll and settles for kSettleMs). On, a reply of the length its
    // request implies with a good CRC ends the request once the line has
    // been quiet for 3.5 characters; any other burst still settles. A
    // change waits until no request is in flight and no burst is open.
    void SetFastReplies(bool on);
    bool FastReplies() const { return fast_; }
    // The exchange reads the line itself now (fast replies, line not lent).
    bool ReadsFast() const { return reading_; }

    const LinkStats& Stats() const { return stats_; }
    void ResetStats() { stats_.Reset(); }

    // How long after the request went out the first byte of an answer must
    // have come, when the module may take turnaroundMs to begin it.
    static int AnswerDeadlineMs(std::size_t requestBytes, const serial::LineFormat& format,
                                int turnaroundMs = kTurnaroundMs);
    // The time the module may take before an answer begins (a program's
    // --timeout); kTurnaroundMs unless set.
    void SetTurnaroundMs(int ms) { turnaroundMs_ = ms; }
    int TurnaroundMs() const { return turnaroundMs_; }
    // The shortest time one answered request takes from send to decode: both
    // frames on the wire, then the end of the burst (three 50 ms polls at
    // most) and the settle time, or with fast replies the silence that ends
    // a frame and kFastMarginMs.
    static int CycleMs(std::size_t requestBytes, std::size_t replyBytes, const serial::LineFormat& format,
                       bool fast = false);
    // The same for this exchange's timing and its port's format.
    int ShortestCycleMs(std::size_t requestBytes, std::size_t replyBytes) const;

signals:
    void Sent(const line::Request& request, bool written);
    void Received(const line::Heard& heard);
    // The device went away; the port is closed already.
    void Lost();
    // A borrower took the line, or gave it back (or lost it with the device).
    void HeldChanged(bool held);

private:
    friend class Lease;
    void SubmitLeased(Lease& lease, Request request);
    void Send(Request request);
    void Advance();
    void Grant();
    void Release(Lease& lease);
    void OnComm();
    void OnSettled();
    void Hear(const Burst& burst);
    void LearnFromAnswer(bool echoed, bool counted, platform::Tick firstIn);
    void OnFastRead();
    void Gather(platform::MicroTick now);
    bool OnlyEcho() const;
    void SwitchReader();
    void PaceReader();
    bool BurstOpen() const;
    void OnDeadline();
    void OnLineLost();
    void Finish(Outcome outcome, const Bytes& reply = {}, platform::Tick firstIn = 0);
    void EndUnanswered();
    int QuietMs() const;
    void CancelAll(Outcome outcome);
    void Tell(Request& request, Outcome outcome, const Bytes& reply = {}, platform::Tick firstIn = 0);
    void Later(std::function<void()> event);
    void Deliver();
    bool Settling() const;
    void Count(const Bytes& frame, LinkEvent event);

    serial::cComm& comm_;
    platform::Timer* settle_;
    platform::Timer* deadline_;
    platform::Timer* fastRead_;
    std::optional<Request> inFlight_;
    std::optional<Request> last_;
    std::deque<Request> queue_;
    std::deque<Request> leased_;  // the lease's requests waiting their turn
    // The last burst heard against the request in flight that did not
    // answer it, and whether one failed the CRC: what it ends with instead.
    Bytes misheard_;
    platform::Tick misheardAt_ = 0;
    bool garbled_ = false;
    std::deque<std::function<void()>> events_;
    serial::LateBurst late_;
    LinkStats stats_;
    Lease* lease_ = nullptr;
    bool lent_ = false;      // the lease is ready: only the borrower's requests go out
    bool portLent_ = false;  // ... and the borrower drives the port itself
    int lastKind_ = 0;
    ReplyBurst burst_;
    int turnaroundMs_ = kTurnaroundMs;
    bool fast_ = false;     // the timing asked for
    bool reading_ = false;  // the exchange reads the line itself; cComm's poll stands still
    // Whether a read's burst began with the read itself: on a line that
    // echoes, or may, a write's lone copy is not yet its answer.
    Echo echo_ = Echo::Unknown;
};

}  // namespace line
