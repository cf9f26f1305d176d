#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

namespace serial {
class cComm;
}

namespace line {

class Exchange;

// The line lent to one borrower (detection, a scan, ...). It is ready once
// the request in flight has ended; from then on the borrower drives the port
// alone, and the exchange holds its queued requests. It ends by itself when
// the open line it was taken on is lost, and is given back when destroyed.
class Lease : public QObject {
    Q_OBJECT
public:
    ~Lease() override;
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    // Runs fn once the line is the borrower's: at once when it already is.
    void WhenReady(std::function<void()> fn);
    bool Ready() const { return ready_; }
    // The line was lost under the lease: the borrower has nothing left to drive.
    bool Ended() const { return ended_; }
    // The port, for the borrower to drive while the lease is ready; null
    // once the line's owner is gone.
    serial::cComm* Port() const;

signals:
    void LineLost();

private:
    friend class Exchange;
    Lease(Exchange& exchange, serial::cComm& port, bool onOpenLine);
    void BecomeReady();
    void End();

    QPointer<Exchange> exchange_;
    QPointer<serial::cComm> port_;
    std::function<void()> whenReady_;
    bool onOpenLine_ = false;
    bool ready_ = false;
    bool ended_ = false;
};

}  // namespace line
