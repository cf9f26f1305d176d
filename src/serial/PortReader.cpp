/*
 * Forwards each call to the wrapped cComm, which a QPointer tracks; once that port is gone, every
 * call yields a neutral value: closed, port 0, default format, no bytes, no connection.
 */
#include "PortReader.h"

#include "cComm.h"

#include <utility>

namespace serial {

PortReader::PortReader(cComm* port) : port_(port) {}

bool PortReader::PortOpen() const { return port_ && port_->PortOpen(); }

int PortReader::PortNo() const { return port_ ? port_->Settings().PortNo : 0; }

LineFormat PortReader::Format() const { return port_ ? port_->Format() : LineFormat{}; }

Bytes PortReader::ReadNow() { return port_ ? port_->ReadNow() : Bytes{}; }

void PortReader::PausePolling() {
    if (port_) port_->PausePolling();
}

void PortReader::ResumePolling() {
    if (port_) port_->ResumePolling();
}

QMetaObject::Connection PortReader::WhenLost(QObject* context, std::function<void()> fn) {
    if (!port_) return {};
    // Qt drops this connection when either the port or the context is destroyed.
    return QObject::connect(port_.data(), &cComm::OnLost, context, std::move(fn));
}

}  // namespace serial
