#pragma once

#include "Lease.h"
#include "PortInfo.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

namespace serial {
class cComm;
class SerialLibrary;
}  // namespace serial
namespace platform {
class Timer;
}

namespace line {

class Exchange;

// The line to the module, with no window in it: the one port object, its
// 50 ms poll and the exchange that every user of the line goes through. The
// program's composition root makes it before any window and drops it after
// the last; a program without a display uses it just the same.
class Line : public QObject {
    Q_OBJECT
public:
    // The line library outlives the line.
    explicit Line(serial::SerialLibrary& library, QObject* parent = nullptr);
    ~Line() override;

    serial::SerialLibrary& Library() { return library_; }
    // What the port is right now, by value: nobody outside the line and
    // detection drives the port itself (see Lease for who borrows it).
    PortInfo Port() const { return PortInfo(*comm_); }
    line::Exchange& Exchange() { return *exchange_; }
    const line::Exchange& Exchange() const { return *exchange_; }
    platform::Timer& PollTimer() { return *poll_; }

    // Opens the port as cComm::OpenComm does (its result codes).
    std::int32_t Open(std::int32_t port, std::int32_t baud, std::int32_t stopBits, std::int32_t parity);
    // Closes the port; whatever is in flight or waiting ends.
    void Close();
    // Closes the port and opens the same one again at other line settings
    // (the PC following the module to its new rate, parity or stop bits):
    // as Close then Open, but what the line has learnt of its adapter (that
    // it echoes, or not) stays, for the adapter is the same.
    std::int32_t Reopen(std::int32_t baud, std::int32_t stopBits, std::int32_t parity);
    bool PortOpen() const;

    // The exchange's timing: the window's settle time (the default) or fast
    // replies (see Exchange::SetFastReplies).
    void SetFastReplies(bool on);
    bool FastReplies() const;

    // The whole line for one borrower; null while another holds it.
    // `holder` names the borrower to whoever finds the line held.
    std::unique_ptr<Lease> Borrow(const QString& holder = {}, Lease::Use use = Lease::Use::Session);
    // What a user is told who finds the line held: who holds it.
    QString HeldMessage() const;

private:
    friend struct TestAccess;  // tests reach the port object itself

    serial::SerialLibrary& library_;
    platform::Timer* poll_;
    std::unique_ptr<serial::cComm> comm_;
    std::unique_ptr<line::Exchange> exchange_;
};

}  // namespace line
