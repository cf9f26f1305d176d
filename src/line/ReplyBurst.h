#pragma once

#include "platform/TickCount.h"
#include "protocol/Bytes.h"
#include "serial/WireTime.h"
#include "serial/cComm.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace line {

// Whether the adapter sends back what we send. Learnt from a read, whose
// reply never looks like its request; forgotten with the port.
enum class Echo { Unknown, Yes, No };

// A burst's bytes with when each piece of it came in: the reply after an
// adapter's echo began when the piece holding its first byte came.
struct Burst {
    struct Stamp {
        std::size_t offset = 0;  // of the piece's first byte
        platform::Tick at = 0;
    };
    Bytes bytes;
    std::vector<Stamp> stamps;  // by offset, the first at 0

    // When the piece holding byte `offset` came in.
    platform::Tick At(std::size_t offset) const;
};

// The bytes of one burst as the exchange's own fast reader collects them,
// with when its first and its last piece came in. It tells when a reply is
// whole without waiting for the settle time: the reply its request implies
// has come (after any local echo) with a good CRC, and the line has been
// quiet since for at least the 3.5 characters that end a frame.
class ReplyBurst {
public:
    // As much as the port object keeps of one burst; the rest is dropped
    // rather than held without bound.
    static constexpr std::size_t kMaxBytes = serial::cComm::kRecvBufSize;

    // `now` on the microsecond clock (platform::GetMicroCount).
    void Add(std::span<const std::uint8_t> bytes, platform::MicroTick now);
    bool Empty() const { return bytes_.empty(); }
    std::size_t Size() const { return bytes_.size(); }
    // When the first piece came in, as a tick.
    platform::Tick StartedAt() const { return static_cast<platform::Tick>(startedAt_ / 1000); }

    // Whether the burst is the whole answer to `request` and the frame has
    // ended. Anything else (too long, a bad CRC, a request no length can be
    // expected for, bytes that keep coming) is left to the settle time. A
    // write's lone copy is its answer only on a line known not to echo:
    // elsewhere it may be the adapter's echo, the module's own (or its
    // refusal) still to come. On a line that hands replies over whole
    // (`whole`) the frame has ended as it came: no silence is waited for.
    bool Complete(std::span<const std::uint8_t> request, const serial::LineFormat& format, platform::MicroTick now,
                  Echo echo, bool whole = false) const;
    // The burst begins with the exact request: the adapter echoes.
    bool StartsWith(std::span<const std::uint8_t> request) const;

    Burst Take();
    void Clear();

private:
    Bytes bytes_;
    std::vector<Burst::Stamp> stamps_;
    platform::MicroTick startedAt_ = 0;
    platform::MicroTick lastAt_ = 0;
};

}  // namespace line
