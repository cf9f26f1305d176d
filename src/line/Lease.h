#pragma once

#include "Request.h"
#include "protocol/Bytes.h"
#include "serial/PortReader.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

namespace serial {
class cComm;
}
namespace detect {
class cAutoComm;
}
namespace platform {
class Timer;
}

namespace line {

class Exchange;

// The line held by one borrower (a calibration, a scan, detection). It is
// ready once the request in flight has ended; from then on only the
// borrower's requests go out, and the exchange holds everybody else's. It
// ends by itself when the open line it was taken on is lost, and is given
// back when destroyed.
//
// A session (the usual lease) sends its requests through the exchange, with
// timing of its own where it needs it: every frame reaches the monitor and,
// unless the request says otherwise, the statistics. Two borrowers take the
// port itself (Use::Port): detection, which opens port after port at rate
// after rate and is the one to drive it, and the bus listener, which only
// reads it.
class Lease : public QObject {
    Q_OBJECT
public:
    enum class Use { Session, Port };

    ~Lease() override;
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    // Runs fn once the line is the borrower's: at once when it already is.
    void WhenReady(std::function<void()> fn);
    bool Ready() const { return ready_; }
    // The line was lost under the lease: the borrower has nothing left to drive.
    bool Ended() const { return ended_; }
    Use Kind() const { return use_; }
    // Who holds the line, in the words a user is told when it is not free.
    const QString& Holder() const { return holder_; }

    // A session's request (its origin becomes Lease). It waits until the
    // lease is ready and the request before it has ended; its done is called
    // once however it ends, never from within Submit. A request still in
    // flight when the lease is given back ends on the line, unheard.
    void Submit(Request request);

    // Hands the port to detection's engine (cAutoComm::InitComm), for a
    // borrower that took it (Use::Port), while the lease is ready; the engine
    // gets no port for a session or once the line's owner is gone.
    void Lend(detect::cAutoComm& engine, platform::Timer* settle, const Bytes& probe) const;
    // The port to listen on, for a borrower that took it (Use::Port): it
    // reads and never writes. Null for a session and once the line is gone.
    serial::PortReader Listen() const;

signals:
    void LineLost();

private:
    friend class Exchange;
    friend struct TestAccess;  // tests reach the port object itself
    serial::cComm* Port() const;
    Lease(Exchange& exchange, serial::cComm& port, bool onOpenLine, Use use, QString holder);
    void BecomeReady();
    void End();

    QPointer<Exchange> exchange_;
    QPointer<serial::cComm> port_;
    std::function<void()> whenReady_;
    QString holder_;
    Use use_ = Use::Session;
    bool onOpenLine_ = false;
    bool ready_ = false;
    bool ended_ = false;
};

}  // namespace line
