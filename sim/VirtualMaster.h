#pragma once

// Another master on the line: a PLC or a SCADA system polling the modules,
// for a listener to hear without hardware. Which request comes next and when
// an adapter hands bytes on; no I/O here, the pty transport plays it.

#include "Bytes.h"
#include "RegisterMap.h"

#include <cstdint>
#include <vector>

namespace kv27::sim {

// One read the master makes of every station.
struct PollRead {
    std::uint16_t first = reg::kTemperature1;
    std::uint16_t count = kChannelCount;
};

struct MasterConfig {
    std::vector<PollRead> reads{PollRead{}};
    // From the end of an exchange to the next request; never under the
    // 3.5 characters' silence that ends a frame.
    int intervalMs = 100;
    // > 0: the listener gets the line's bytes in pieces every chunkMs, as a
    // USB adapter hands them on; 0: each frame whole once its last byte is in.
    int chunkMs = 0;
};

class VirtualMaster {
public:
    static constexpr std::uint16_t kMaxReadCount = 125;  // registers one read may ask for

    VirtualMaster(MasterConfig config, std::vector<std::uint8_t> stations);

    // The next request without its CRC: every read of a station, then the next station.
    Bytes NextRequest();
    const MasterConfig& Config() const { return config_; }

private:
    MasterConfig config_;
    std::vector<std::uint8_t> stations_;
    std::size_t next_ = 0;
};

// When a byte whose last bit is in at doneUs reaches the listener through an
// adapter that hands bytes on every chunkUs (at the next multiple of it);
// doneUs itself when chunkUs is 0.
std::int64_t HandOverUs(std::int64_t doneUs, std::int64_t chunkUs);

}  // namespace kv27::sim
