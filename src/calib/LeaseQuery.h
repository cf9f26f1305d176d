#pragma once

// One request at a time on a leased line: while the lease is ready the
// borrower drives the port itself, so it also has to tell when an answer is
// complete. An answer counts once the bytes heard (after an adapter's echo of
// the request) are exactly the reply the request implies, or the module's
// refusal; until the exchange's own answer deadline runs out.

#include "protocol/Bytes.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace platform {
class Timer;
}
namespace serial {
class cComm;
}

namespace calib {

enum class QueryResult {
    Answer,     // the reply to the request
    Exception,  // the module refused it
    NoAnswer,   // nothing that answers it before the deadline
    LineLost,   // the port closed or went away, or took no bytes
};

class LeaseQuery : public QObject {
    Q_OBJECT
public:
    // The line is read this often while a request waits: far below the port
    // object's own poll, so a calibration's polls take a few milliseconds more
    // than their frames.
    static constexpr int kReadMs = 5;

    using Done = std::function<void(QueryResult result, const Bytes& reply)>;

    explicit LeaseQuery(QObject* parent = nullptr);
    ~LeaseQuery() override;

    // Takes the port over for the lease (its poll stands still) and gives it
    // back; a port that goes first counts as lost.
    void Begin(serial::cComm& port);
    void End();

    // Sends the request frame (CRC included); `done` is called once, from the
    // query's own timers, never from within Ask. False when a request is
    // still waiting or the port is not there to take it.
    bool Ask(const Bytes& frame, Done done);
    bool Busy() const { return static_cast<bool>(done_); }

signals:
    void Sent(const Bytes& frame);
    void Heard(const Bytes& reply);

private:
    void OnRead();
    void OnDeadline();
    void Finish(QueryResult result, const Bytes& reply = {});
    bool PortOpen() const;

    QPointer<serial::cComm> port_;
    platform::Timer* read_;
    platform::Timer* deadline_;
    Bytes frame_;
    Bytes burst_;
    Done done_;
    bool sendFailed_ = false;
};

}  // namespace calib
