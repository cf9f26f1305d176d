#pragma once

// A Telnet server with the com-port option: the client sets the rate, data
// size, parity and stop bits of the server's serial line and hears back what
// is in effect. Binary transmission and suppressed go-ahead are agreed to;
// every other option is refused. Data passes with 0xFF doubled on the network.

#include "BridgeMode.h"
#include "PtyLine.h"
#include "Telnet.h"

#include <set>

namespace kv27::sim {

class ComPortServer final : public BridgeMode {
public:
    explicit ComPortServer(PtyLine& line);

    void FromClient(std::span<const std::uint8_t> data, std::int64_t nowUs, BridgeOut& out) override;
    void FromLine(std::span<const std::uint8_t> data, std::int64_t nowUs, BridgeOut& out) override;

private:
    void Negotiate(const telnet::Event& event, BridgeOut& out);
    void Command(const Bytes& payload, BridgeOut& out);
    // The answer to a setting: the value in effect after it.
    std::uint32_t Baudrate(std::uint32_t asked);
    std::uint8_t Stopsize(std::uint8_t asked);
    std::uint8_t Control(std::uint8_t asked);
    static void Append(Bytes& to, const Bytes& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

    PtyLine& line_;
    telnet::Decoder decoder_;
    std::set<std::uint8_t> heDoes_;  // options the client will use: we said DO
    std::set<std::uint8_t> weDo_;    // options we use: we said WILL
    // A pseudo-terminal keeps neither parity nor a data size other than 8
    // bits: the port keeps what the client set, as its UART would.
    std::uint8_t datasize_ = 8;
    std::uint8_t parity_ = telnet::kParityNone;
    std::uint8_t dtr_ = telnet::kControlDtrOn;
    std::uint8_t rts_ = telnet::kControlRtsOn;
};

}  // namespace kv27::sim
