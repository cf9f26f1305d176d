#include "MbapGateway.h"

#include "Module1.h"

#include <algorithm>

namespace kv27::sim {
namespace {

constexpr std::size_t kCrcSize = 2;
constexpr std::size_t kExceptionLength = 5;
constexpr std::size_t kFixedReplyLength = 8;  // writes and diagnostics: address, function, four bytes, CRC
constexpr std::size_t kMaskWriteReplyLength = 10;
constexpr std::size_t kCountedOverhead = 5;  // address, function, byte count, CRC
constexpr std::uint8_t kExceptionBit = 0x80;
constexpr std::size_t kSlackChars = 4;
constexpr std::int64_t kSchedulerSlackUs = 5000;
constexpr std::int64_t kUsPerMs = 1000;

// The length of an RTU answer by its first bytes: nullopt while they do not
// tell yet, 0 for a function whose answer has no length we know.
std::optional<std::size_t> AnswerLength(std::span<const std::uint8_t> answer) {
    if (answer.size() < 2) return std::nullopt;
    const std::uint8_t function = answer[1];
    if (function & kExceptionBit) return kExceptionLength;
    switch (function) {
        case 0x01:
        case 0x02:
        case 0x03:
        case 0x04:
        case 0x0C:
        case 0x11:
        case 0x17:
            if (answer.size() < 3) return std::nullopt;
            return kCountedOverhead + answer[2];
        case 0x05:
        case 0x06:
        case 0x08:
        case 0x0B:
        case 0x0F:
        case 0x10: return kFixedReplyLength;
        case 0x16: return kMaskWriteReplyLength;
        default: return 0;
    }
}

bool StartsWith(std::span<const std::uint8_t> data, std::span<const std::uint8_t> prefix) {
    return data.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), data.begin());
}

}  // namespace

MbapGateway::MbapGateway(GatewayConfig config, LineFormatFn lineFormat)
    : config_(config), lineFormat_(std::move(lineFormat)) {}

std::int64_t MbapGateway::DefaultTimeoutUs(const serial::LineFormat& format, int turnaroundMs) {
    return turnaroundMs * kUsPerMs + serial::WireUs(kSlackChars, format) + kSchedulerSlackUs;
}

void MbapGateway::FromClient(std::span<const std::uint8_t> data, std::int64_t nowUs, BridgeOut& out) {
    fromClient_.insert(fromClient_.end(), data.begin(), data.end());
    while (true) {
        const auto size = MbapAduSize(fromClient_);
        if (!size) {
            // No Modbus: nothing after it can be trusted to start a frame.
            out.close = true;
            fromClient_.clear();
            return;
        }
        if (*size == 0 || fromClient_.size() < *size) break;
        auto adu = ParseMbap(std::span(fromClient_).first(*size));
        fromClient_.erase(fromClient_.begin(), fromClient_.begin() + static_cast<std::ptrdiff_t>(*size));
        if (!adu) continue;
        if (config_.pathDown) {
            const Bytes pdu{static_cast<std::uint8_t>(adu->pdu.front() | kExceptionBit), kGatewayPathUnavailable};
            const Bytes reply = MbapFrame(adu->transaction, adu->unit, pdu);
            out.toClient.insert(out.toClient.end(), reply.begin(), reply.end());
            continue;
        }
        waiting_.push_back(std::move(*adu));
    }
    if (!inFlight_) SendNext(nowUs, out);
}

void MbapGateway::SendNext(std::int64_t nowUs, BridgeOut& out) {
    if (waiting_.empty()) return;
    inFlight_ = std::move(waiting_.front());
    waiting_.pop_front();
    request_ = RtuFromMbap(*inFlight_);
    heard_.clear();
    // A new transaction starts with a clean receiver: a late answer to the
    // last one must not pass for this one's.
    out.purgeLine = true;
    out.toLine.insert(out.toLine.end(), request_.begin(), request_.end());
    const serial::LineFormat format = lineFormat_();
    timeoutUs_ = config_.timeoutMs ? *config_.timeoutMs * kUsPerMs : DefaultTimeoutUs(format, config_.turnaroundMs);
    deadlineUs_ = nowUs + serial::WireUs(request_.size(), format) + timeoutUs_;
}

void MbapGateway::FromLine(std::span<const std::uint8_t> data, std::int64_t nowUs, BridgeOut& out) {
    // Nobody asked: another master's traffic or a late answer, which a gateway drops.
    if (!inFlight_) return;
    heard_.insert(heard_.end(), data.begin(), data.end());
    deadlineUs_ = std::max(deadlineUs_, nowUs + timeoutUs_);
    Bytes answer;
    switch (Judge(answer)) {
        case Verdict::Wait: break;
        case Verdict::Answer: Finish(answer, nowUs, out); break;
        case Verdict::Failed: Fail(nowUs, out); break;
    }
}

MbapGateway::Verdict MbapGateway::Judge(Bytes& answer) const {
    std::span<const std::uint8_t> heard(heard_);
    // The request itself, heard back through an echoing line, is no answer;
    // but a write's answer repeats its request exactly.
    if (StartsWith(request_, heard)) {
        const auto length = AnswerLength(heard);
        if (heard.size() < request_.size() || length != heard.size()) return Verdict::Wait;
    } else if (StartsWith(heard, request_)) {
        heard = heard.subspan(request_.size());
    }
    const auto length = AnswerLength(heard);
    if (!length) return Verdict::Wait;
    if (*length == 0) return Verdict::Failed;
    if (heard.size() < *length) return Verdict::Wait;
    const auto frame = heard.first(*length);
    const std::uint8_t unit = inFlight_->unit;
    // A broadcast read is answered under the module's own address.
    const bool station = unit == 0 || frame[0] == unit;
    const bool function = (frame[1] & ~kExceptionBit) == inFlight_->pdu.front();
    if (!CheckCRC(frame, frame.size()) || !station || !function) return Verdict::Failed;
    answer.assign(frame.begin() + 1, frame.end() - kCrcSize);
    return Verdict::Answer;
}

void MbapGateway::Finish(const Bytes& pdu, std::int64_t nowUs, BridgeOut& out) {
    const Bytes reply = MbapFrame(inFlight_->transaction, inFlight_->unit, pdu);
    out.toClient.insert(out.toClient.end(), reply.begin(), reply.end());
    inFlight_.reset();
    SendNext(nowUs, out);
}

void MbapGateway::Fail(std::int64_t nowUs, BridgeOut& out) {
    Finish({static_cast<std::uint8_t>(inFlight_->pdu.front() | kExceptionBit), kGatewayTargetNoResponse}, nowUs, out);
}

std::optional<std::int64_t> MbapGateway::DeadlineUs() const {
    if (!inFlight_) return std::nullopt;
    return deadlineUs_;
}

void MbapGateway::Due(std::int64_t nowUs, BridgeOut& out) {
    if (inFlight_ && nowUs >= deadlineUs_) Fail(nowUs, out);
}

}  // namespace kv27::sim
