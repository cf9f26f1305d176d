/*
 * Carries a lease through its life. The exchange creates it and calls BecomeReady to run the
 * borrower's stored callback. Requests are forwarded to the exchange until End cuts the lease off,
 * and the destructor gives the line back.
 */
#include "Lease.h"

#include "Exchange.h"
#include "detect/cAutoComm.h"
#include "serial/cComm.h"

#include <utility>

namespace line {

Lease::Lease(Exchange& exchange, serial::cComm& port, bool onOpenLine, Use use, QString holder)
    : exchange_(&exchange), port_(&port), holder_(std::move(holder)), use_(use), onOpenLine_(onOpenLine) {}

Lease::~Lease() {
    if (exchange_) exchange_->Release(*this);
}

void Lease::WhenReady(std::function<void()> fn) {
    if (ended_) return;
    if (ready_) {
        fn();
        return;
    }
    // Only one callback is kept; a second call before readiness replaces the first.
    whenReady_ = std::move(fn);
}

void Lease::Submit(Request request) {
    if (exchange_ && !ended_) {
        exchange_->SubmitLeased(*this, std::move(request));
        return;
    }
    // The line is gone: told at once, as the exchange would have told it.
    if (request.done) {
        Result r;
        r.outcome = Outcome::NotSent;
        request.done(r);
    }
}

serial::cComm* Lease::Port() const { return ended_ || use_ != Use::Port ? nullptr : port_.data(); }

void Lease::Lend(detect::cAutoComm& engine, platform::Timer* settle, const Bytes& probe) const {
    engine.InitComm(Port(), settle, probe);
}

serial::PortReader Lease::Listen() const { return serial::PortReader(Port()); }

void Lease::BecomeReady() {
    if (ended_ || ready_) return;
    ready_ = true;
    // The slot is emptied before the call, so the callback runs at most once.
    if (auto fn = std::exchange(whenReady_, nullptr)) fn();
}

void Lease::End() {
    ended_ = true;
    // With the exchange nulled, the destructor skips Release and Submit answers NotSent at once.
    exchange_ = nullptr;
    whenReady_ = nullptr;
    emit LineLost();
}

}  // namespace line
