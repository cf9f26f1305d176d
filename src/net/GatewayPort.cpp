/*
 * Turns each RTU frame from the line library into a Modbus TCP request with a fresh transaction
 * number, and turns the gateway's replies back into RTU frames. Incoming bytes gather in pending_
 * until a header's length says an ADU is whole. A reply carrying an older number is dropped.
 */
#include "GatewayPort.h"

#include "protocol/Mbap.h"

namespace net {

Bytes GatewayPort::Outgoing(std::span<const std::uint8_t> data) {
    ++transaction_;
    Bytes adu = kv27::MbapFromRtu(data, transaction_);
    // Too short to be a frame: as it is, as a cable would carry it.
    if (adu.empty()) return Bytes(data.begin(), data.end());
    return adu;
}

void GatewayPort::Incoming(std::span<const std::uint8_t> in, Bytes& out) {
    pending_.insert(pending_.end(), in.begin(), in.end());
    while (!pending_.empty()) {
        const auto size = kv27::MbapAduSize(pending_);
        // No size from the header means the bytes are not Modbus, so everything held goes to the
        // reader as it came.
        if (!size) {
            out.insert(out.end(), pending_.begin(), pending_.end());
            pending_.clear();
            return;
        }
        // With a size of zero, or one beyond what is held, the bytes stay in pending_ for a later
        // call.
        if (*size == 0 || *size > pending_.size()) return;
        const auto adu = kv27::ParseMbap(std::span(pending_).first(*size));
        if (adu && adu->transaction == transaction_) {
            const Bytes rtu = kv27::RtuFromMbap(*adu);
            out.insert(out.end(), rtu.begin(), rtu.end());
        }
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(*size));
    }
}

}  // namespace net
