#pragma once

#include "NetPort.h"
#include "protocol/Telnet.h"

#include <map>
#include <set>

namespace net {

// A device server that lets the PC set its serial line: telnet with the
// com-port option. On connecting it offers the option (and binary data both
// ways) and wants it taken; setting the line sends rate, eight data bits,
// parity and stop bits and waits for the server to confirm each. The modem
// lines are asked for but nothing waits for them: the far side may have
// none (a pseudo-terminal has none). 0xFF in the data is doubled on the way
// out and undoubled on the way in.
class ComPortClient : public NetPort {
public:
    // How long the server may take to take the option or a setting.
    static constexpr int kAnswerMs = 2000;

    using NetPort::NetPort;

    bool SetLine(long baud, int mode, OpenError& why) override;
    void SetDtr(bool on) override;
    void SetRts(bool on) override;

protected:
    Bytes Outgoing(std::span<const std::uint8_t> data) override;
    void Incoming(std::span<const std::uint8_t> in, Bytes& out) override;
    OpenError Greet() override;

private:
    void Negotiate(const kv27::telnet::Event& event);
    // Waits until the server has answered every command in `codes`.
    bool AwaitAnswers(const std::set<std::uint8_t>& codes);

    kv27::telnet::Decoder decoder_;
    enum class Option { Asked, Taken, Refused };
    Option comPort_ = Option::Asked;
    // The verbs said for each option, so that no negotiation is answered twice.
    std::set<std::pair<std::uint8_t, std::uint8_t>> said_;
    std::map<std::uint8_t, Bytes> answers_;  // the server's answer per command
};

}  // namespace net
