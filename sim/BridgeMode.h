#pragma once

// What a device server does with the bytes between its network client and
// its serial line: one object per connection, so that nothing of one client
// is left for the next. No I/O here: the listener reads, writes and keeps time.

#include "Bytes.h"

#include <cstdint>
#include <optional>
#include <span>

namespace kv27::sim {

struct BridgeOut {
    Bytes toClient;
    Bytes toLine;
    bool purgeLine = false;  // drop what the line brought unread before toLine goes out
    bool close = false;      // the client broke the protocol: end its connection
};

class BridgeMode {
public:
    virtual ~BridgeMode() = default;
    virtual void FromClient(std::span<const std::uint8_t> data, std::int64_t nowUs, BridgeOut& out) = 0;
    virtual void FromLine(std::span<const std::uint8_t> data, std::int64_t nowUs, BridgeOut& out) = 0;
    // When Due() wants to be called; nullopt while nothing waits on time.
    virtual std::optional<std::int64_t> DeadlineUs() const { return std::nullopt; }
    virtual void Due(std::int64_t /*nowUs*/, BridgeOut& /*out*/) {}
};

// A transparent device server: bytes both ways untouched.
class RawBridge final : public BridgeMode {
public:
    void FromClient(std::span<const std::uint8_t> data, std::int64_t, BridgeOut& out) override {
        out.toLine.insert(out.toLine.end(), data.begin(), data.end());
    }
    void FromLine(std::span<const std::uint8_t> data, std::int64_t, BridgeOut& out) override {
        out.toClient.insert(out.toClient.end(), data.begin(), data.end());
    }
};

}  // namespace kv27::sim
