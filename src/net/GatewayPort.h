#pragma once

#include "NetPort.h"

namespace net {

// A Modbus TCP gateway in front of an RTU line. The console writes RTU
// frames and reads RTU frames: each request goes out as an ADU whose unit is
// the station, and each reply comes back as the RTU frame it stands for,
// with its CRC, so the checks above see what a cable would bring. A reply
// is complete by its header's length. A reply to an earlier request (one
// given up on) is dropped: its values are not this request's. Bytes that
// are no Modbus are handed on as they came, for the checks above to refuse.
class GatewayPort : public NetPort {
public:
    using NetPort::NetPort;

protected:
    Bytes Outgoing(std::span<const std::uint8_t> data) override;
    void Incoming(std::span<const std::uint8_t> in, Bytes& out) override;

private:
    std::uint16_t transaction_ = 0;  // the last request's
    Bytes pending_;                  // an ADU not yet whole
};

}  // namespace net
