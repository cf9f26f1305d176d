#include "LineTap.h"

#include "Listener.h"
#include "line/Lease.h"
#include "line/Line.h"
#include "serial/SerialLibrary.h"

namespace listen {

LineTap::LineTap(line::Line& line, Listener& listener, QObject* parent)
    : QObject(parent), line_(line), listener_(listener) {
    connect(&listener_, &Listener::LineLost, this, &LineTap::OnLost);
}

LineTap::~LineTap() { Stop(); }

bool LineTap::Start() {
    if (lease_ || !line_.PortOpen()) return false;
    // A listener sends nothing and hears everything, whoever it is for: it
    // takes the port itself, as detection does, not a session on the exchange.
    lease_ = line_.Borrow(tr("总线监听"), line::Lease::Use::Port);
    if (!lease_) return false;
    connect(lease_.get(), &line::Lease::LineLost, this, &LineTap::OnLost);
    lease_->WhenReady([this] { Begin(); });
    return true;
}

void LineTap::Begin() {
    const serial::PortReader port = lease_ ? lease_->Listen() : serial::PortReader();
    // Qt's own port says when bytes are there; any other line is read on a timer.
    QIODevice* readable = port ? line_.Library().Device(port.PortNo()) : nullptr;
    if (!port || !listener_.Start(port, readable)) {
        OnLost();
        return;
    }
    emit Started();
}

void LineTap::Stop() {
    listener_.Stop();
    lease_.reset();
}

void LineTap::OnLost() {
    if (!lease_) return;
    Stop();
    emit Lost();
}

}  // namespace listen
