/*
 * Owns the port object and the exchange built on it, and wires the poll timer into the port.
 * Opening, closing and borrowing are forwarded to them. Close and Reopen also tell the exchange,
 * so whatever was in flight or waiting ends.
 */
#include "Line.h"

#include "Exchange.h"
#include "Lease.h"
#include "platform/Timer.h"
#include "serial/cComm.h"

namespace line {

Line::Line(serial::SerialLibrary& library, QObject* parent)
    : QObject(parent),
      library_(library),
      poll_(new platform::Timer(this)),
      comm_(std::make_unique<serial::cComm>(library)),
      exchange_(std::make_unique<line::Exchange>(*comm_)) {
    comm_->InitObject(poll_);
}

Line::~Line() {
    // The exchange goes first, while the port it refers to still exists; the port is closed only
    // after.
    exchange_.reset();
    comm_->CloseComm();
}

std::int32_t Line::Open(std::int32_t port, std::int32_t baud, std::int32_t stopBits, std::int32_t parity) {
    return comm_->OpenComm(port, baud, stopBits, parity);
}

void Line::Close() {
    comm_->CloseComm();
    exchange_->PortClosed();
}

std::int32_t Line::Reopen(std::int32_t baud, std::int32_t stopBits, std::int32_t parity) {
    // The port number is read before closing, so that the same port is reopened.
    const std::int32_t port = comm_->Settings().PortNo;
    comm_->CloseComm();
    exchange_->PortClosed(line::Exchange::Adapter::Same);
    return comm_->OpenComm(port, baud, stopBits, parity);
}

bool Line::PortOpen() const { return comm_->PortOpen(); }

void Line::SetFastReplies(bool on) { exchange_->SetFastReplies(on); }

bool Line::FastReplies() const { return exchange_->FastReplies(); }

std::unique_ptr<Lease> Line::Borrow(const QString& holder, Lease::Use use) { return exchange_->Borrow(use, holder); }

QString Line::HeldMessage() const {
    const QString holder = exchange_->Holder();
    // A borrower that gave no name gets the generic message.
    if (holder.isEmpty()) return tr("线路正被占用, 请稍后再试");
    return tr("%1正在使用线路, 请稍后再试").arg(holder);
}

}  // namespace line
