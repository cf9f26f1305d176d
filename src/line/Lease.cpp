#include "Lease.h"

#include "Exchange.h"
#include "serial/cComm.h"

#include <utility>

namespace line {

Lease::Lease(Exchange& exchange, serial::cComm& port, bool onOpenLine)
    : exchange_(&exchange), port_(&port), onOpenLine_(onOpenLine) {}

Lease::~Lease() {
    if (exchange_) exchange_->Release(*this);
}

void Lease::WhenReady(std::function<void()> fn) {
    if (ended_) return;
    if (ready_) {
        fn();
        return;
    }
    whenReady_ = std::move(fn);
}

serial::cComm* Lease::Port() const { return ended_ ? nullptr : port_.data(); }

void Lease::BecomeReady() {
    if (ended_ || ready_) return;
    ready_ = true;
    if (auto fn = std::exchange(whenReady_, nullptr)) fn();
}

void Lease::End() {
    ended_ = true;
    exchange_ = nullptr;
    whenReady_ = nullptr;
    emit LineLost();
}

}  // namespace line
