#pragma once

// A Modbus TCP gateway in front of the RTU line: each request's unit
// identifier becomes the station, the answer goes back under the request's
// transaction and unit. One request on the line at a time; the others wait
// their turn in the order they came. No answer in time, or one that no
// Modbus receiver accepts, is the gateway's own exception 0x0B.

#include "BridgeMode.h"
#include "Mbap.h"
#include "serial/WireTime.h"

#include <deque>
#include <functional>
#include <optional>

namespace kv27::sim {

struct GatewayConfig {
    std::optional<int> timeoutMs;  // none: DefaultTimeoutUs at the line's rate
    bool pathDown = false;         // every request answered with 0x0A, nothing put on the line
    int turnaroundMs = 0;          // the module's, from a request's end to its answer
};

class MbapGateway final : public BridgeMode {
public:
    using LineFormatFn = std::function<serial::LineFormat()>;

    MbapGateway(GatewayConfig config, LineFormatFn lineFormat);

    // From a request's last character on the line to the first of its answer,
    // and between two characters of the answer: the module's turnaround, a few
    // characters, and a little for the scheduler of the PC it runs on.
    static std::int64_t DefaultTimeoutUs(const serial::LineFormat& format, int turnaroundMs);

    void FromClient(std::span<const std::uint8_t> data, std::int64_t nowUs, BridgeOut& out) override;
    void FromLine(std::span<const std::uint8_t> data, std::int64_t nowUs, BridgeOut& out) override;
    std::optional<std::int64_t> DeadlineUs() const override;
    void Due(std::int64_t nowUs, BridgeOut& out) override;

private:
    enum class Verdict { Wait, Answer, Failed };
    Verdict Judge(Bytes& answer) const;
    void SendNext(std::int64_t nowUs, BridgeOut& out);
    void Finish(const Bytes& pdu, std::int64_t nowUs, BridgeOut& out);
    void Fail(std::int64_t nowUs, BridgeOut& out);

    GatewayConfig config_;
    LineFormatFn lineFormat_;
    Bytes fromClient_;
    std::deque<MbapAdu> waiting_;
    std::optional<MbapAdu> inFlight_;
    Bytes request_;  // the RTU frame on the line for inFlight_
    Bytes heard_;    // what the line has brought since
    std::int64_t timeoutUs_ = 0;
    std::int64_t deadlineUs_ = 0;
};

}  // namespace kv27::sim
