#include "Framer.h"

#include "protocol/Module1.h"
#include "protocol/RegisterMap.h"
#include "protocol/ReplyMatch.h"

#include <algorithm>

namespace listen {
namespace {

constexpr std::size_t kHeaderSize = 2;          // station, function
constexpr std::size_t kShortestFrame = 4;       // station, function, CRC
constexpr std::size_t kExceptionLength = 5;     // station, function | 0x80, code, CRC
constexpr std::size_t kFixedRequestLength = 8;  // a read, or a write of one register
constexpr std::size_t kWriteReplyLength = 8;    // station, function, register, value or count, CRC
constexpr std::size_t kReadReplyOverhead = 5;   // station, function, byte count, CRC
constexpr std::size_t kByteCountAt = 2;         // in a read reply
constexpr std::size_t kWriteCountAt = 6;        // in a request to write several registers
constexpr std::size_t kWritesOverhead = 9;      // station, function, first, count, byte count, CRC

bool Known(std::uint8_t fn) {
    return fn == kv27::kFnReadHolding || fn == kv27::kFnWriteSingle || fn == kv27::kFnWriteMultiple;
}

}  // namespace

std::uint8_t Frame::ExceptionCode() const {
    return bytes.size() >= kExceptionLength - 2 && (bytes[1] & kv27::kExceptionFlag) ? bytes[2] : 0;
}

bool Framer::Complete(std::size_t pos, std::size_t length) const { return buffer_.size() - pos >= length; }

bool Framer::ExpectedAt(std::size_t pos) const {
    const Frame* request = Pending();
    if (!request || buffer_.size() - pos < kHeaderSize) return false;
    const std::uint8_t station = request->Station();
    const std::uint8_t fn = request->Function();
    // A request to the broadcast address is answered by whichever module hears it.
    const bool stationOk = station == kv27::kBroadcastAddress || buffer_[pos] == station;
    return stationOk && (buffer_[pos + 1] == fn || buffer_[pos + 1] == (fn | kv27::kExceptionFlag));
}

Framer::Try Framer::TryAt(std::size_t pos, Shape& found, bool final) const {
    const std::size_t have = buffer_.size() - pos;
    if (have == 0 || buffer_[pos] > kv27::kLastStation) return Try::Impossible;
    if (have < kHeaderSize) return final ? Try::Impossible : Try::NeedMore;
    const std::span<const std::uint8_t> at(buffer_.data() + pos, have);
    bool needMore = false;

    // The reply a held request waits for is tried first: the reply to a
    // write of one register is byte for byte the request.
    if (ExpectedAt(pos)) {
        const std::span<const std::uint8_t> request = Pending()->bytes;
        for (const std::size_t length : {kExceptionLength, kv27::ExpectedReplyLength(request)}) {
            if (!Complete(pos, length)) {
                needMore = true;
                continue;
            }
            const kv27::ReplyMatch match = kv27::MatchReply(request, at.first(length));
            if (match == kv27::ReplyMatch::Answer || match == kv27::ReplyMatch::Exception) {
                found = {length, Direction::Reply, match == kv27::ReplyMatch::Answer ? Status::Good : Status::Exception,
                         true};
                return Try::Found;
            }
        }
    }

    // Every other shape the function allows; the CRC decides between them.
    auto consider = [&](std::size_t length, Direction direction, Status status) {
        if (length < kShortestFrame || length > kMaxFrame) return false;
        if (!Complete(pos, length)) {
            needMore = true;
            return false;
        }
        if (!kv27::CheckCRC(at, length)) return false;
        found = {length, direction, status, false};
        return true;
    };
    const std::uint8_t fn = at[1];
    switch (fn) {
        case kv27::kFnReadHolding:
            // A register count the module would refuse makes no request.
            if (have >= kFixedRequestLength && kv27::ExpectedReplyLength(at.first(kFixedRequestLength)) != 0 &&
                consider(kFixedRequestLength, Direction::Request, Status::Good))
                return Try::Found;
            if (have < kFixedRequestLength) needMore = true;
            if (have <= kByteCountAt) {
                needMore = true;
            } else if (const std::size_t count = at[kByteCountAt];
                       count > 0 && count % 2 == 0 &&
                       consider(kReadReplyOverhead + count, Direction::Reply, Status::Unknown)) {
                return Try::Found;
            }
            break;
        // A write of one register heard without its request reads as a request.
        case kv27::kFnWriteSingle:
            if (consider(kFixedRequestLength, Direction::Request, Status::Good)) return Try::Found;
            break;
        case kv27::kFnWriteMultiple:
            if (consider(kWriteReplyLength, Direction::Reply, Status::Unknown)) return Try::Found;
            if (have <= kWriteCountAt) {
                needMore = true;
            } else {
                const std::size_t registers = kv27::ToUnsigned16(at[4], at[5]);
                const std::size_t count = at[kWriteCountAt];
                if (registers > 0 && count == 2 * registers &&
                    consider(kWritesOverhead + count, Direction::Request, Status::Good))
                    return Try::Found;
            }
            break;
        default:
            if ((fn & kv27::kExceptionFlag) && Known(fn & ~kv27::kExceptionFlag) &&
                consider(kExceptionLength, Direction::Reply, Status::Exception))
                return Try::Found;
            break;
    }
    return needMore && !final ? Try::NeedMore : Try::Impossible;
}

void Framer::Parse(std::vector<Frame>& out, bool final) {
    std::size_t pos = 0;
    while (pos < buffer_.size()) {
        Shape shape;
        Try t = TryAt(pos, shape, final);
        if (t == Try::NeedMore && !ExpectedAt(pos)) {
            // Bytes that only might start a frame do not hold back a whole
            // frame already in behind them (garbage that looks like the start
            // of a long frame). The reply a request waits for is never
            // searched through, so its data cannot pass for a frame.
            for (std::size_t q = pos + 1; q + kShortestFrame <= buffer_.size(); ++q) {
                if (TryAt(q, shape, final) == Try::Found) {
                    pos = q;
                    t = Try::Found;
                    break;
                }
            }
        }
        if (t == Try::Found) {
            if (pos > 0) Take(pos, {pos, Direction::Unknown, Status::BadCrc, false}, out);
            Take(shape.length, shape, out);
            pos = 0;
            continue;
        }
        if (t == Try::NeedMore) break;
        // Noise without end (a line flooded with it) goes out in pieces no
        // longer than a frame, so nothing grows without bound.
        if (++pos > kMaxFrame) {
            Take(pos, {pos, Direction::Unknown, Status::BadCrc, false}, out);
            pos = 0;
        }
    }
    if (final && pos > 0) {
        const bool frame = pos >= kShortestFrame && kv27::CheckCRC(buffer_, pos);
        // A good CRC over what silence ended: a frame of a function the
        // listener has no length for.
        Take(pos, {pos, Direction::Unknown, frame ? Status::Unknown : Status::BadCrc, false}, out);
    }
}

void Framer::Take(std::size_t length, const Shape& shape, std::vector<Frame>& out) {
    Frame frame;
    frame.bytes.assign(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(length));
    frame.firstUs = stamps_.front() - serial::WireUs(1, format_);
    frame.lastUs = stamps_[length - 1];
    frame.direction = shape.direction;
    frame.status = shape.status;
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(length));
    stamps_.erase(stamps_.begin(), stamps_.begin() + static_cast<std::ptrdiff_t>(length));

    if (shape.answers) {
        Frame& request = held_.front();
        request.status = Status::Good;
        frame.turnaroundUs = std::max<std::int64_t>(0, frame.firstUs - request.lastUs);
        frame.request = request.bytes;
        held_.push_back(std::move(frame));
        EndPending(Status::Good, out);
        return;
    }
    // Garbage does not end the wait: a reply may still follow the noise.
    if (frame.status == Status::BadCrc) {
        if (pending_)
            held_.push_back(std::move(frame));
        else
            out.push_back(std::move(frame));
        return;
    }
    if (pending_) EndPending(Status::Unanswered, out);
    const bool broadcastWrite = frame.Station() == kv27::kBroadcastAddress && frame.Function() != kv27::kFnReadHolding;
    if (frame.direction == Direction::Request && !broadcastWrite) {
        held_.push_back(std::move(frame));
        pending_ = true;
        return;
    }
    out.push_back(std::move(frame));
}

void Framer::EndPending(Status status, std::vector<Frame>& out) {
    if (!pending_) return;
    held_.front().status = status;
    pending_ = false;
    for (Frame& f : held_) out.push_back(std::move(f));
    held_.clear();
}

void Framer::Feed(std::span<const std::uint8_t> data, std::int64_t nowUs, std::vector<Frame>& out) {
    if (data.empty()) return;
    // The chunk's first byte is in no later than this: whatever waited
    // longer before it waited in silence.
    Idle(nowUs - serial::WireUs(data.size() - 1, format_), out);
    // A chunk's bytes came one after another at the line's rate, the last one
    // just now; none sooner than a character after the byte before it, none
    // later than now (a pseudo-terminal hands bytes over faster than a wire).
    const std::int64_t charUs = serial::WireUs(1, format_);
    for (std::size_t i = 0; i < data.size(); ++i) {
        std::int64_t at = nowUs - serial::WireUs(data.size() - 1 - i, format_);
        if (lastByteUs_) at = std::min(nowUs, std::max(at, *lastByteUs_ + charUs));
        lastByteUs_ = at;
        buffer_.push_back(data[i]);
        stamps_.push_back(at);
    }
    Parse(out, false);
}

void Framer::Idle(std::int64_t nowUs, std::vector<Frame>& out) {
    if (!buffer_.empty() && nowUs - stamps_.back() >= kGiveUpUs) Parse(out, true);
    if (pending_ && buffer_.empty() && nowUs - held_.front().lastUs >= kAnswerWaitUs)
        EndPending(Status::Unanswered, out);
}

void Framer::Flush(std::vector<Frame>& out) {
    if (!buffer_.empty()) Parse(out, true);
    EndPending(Status::Unanswered, out);
}

std::optional<std::int64_t> Framer::Deadline() const {
    if (!buffer_.empty()) return stamps_.back() + kGiveUpUs;
    if (pending_) return held_.front().lastUs + kAnswerWaitUs;
    return std::nullopt;
}

}  // namespace listen
