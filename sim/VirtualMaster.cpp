/*
 * Cycles one schedule of register reads over the stations and times when an adapter would hand
 * bytes on.
 */
#include "VirtualMaster.h"

namespace kv27::sim {

VirtualMaster::VirtualMaster(MasterConfig config, std::vector<std::uint8_t> stations)
    : config_(std::move(config)), stations_(std::move(stations)) {
    // Empty lists fall back to one default read and the default station, so NextRequest never
    // takes a modulus by zero.
    if (config_.reads.empty()) config_.reads.push_back(PollRead{});
    if (stations_.empty()) stations_.push_back(kDefaultStationAddress);
}

Bytes VirtualMaster::NextRequest() {
    const std::size_t reads = config_.reads.size();
    // With 2 reads and 3 stations, at = 3 means station 1 (3/2) and read 1 (3%2).
    const std::size_t at = next_++ % (reads * stations_.size());
    const PollRead& read = config_.reads[at % reads];
    return ReadRegisters(stations_[at / reads], read.first, read.count);
}

std::int64_t HandOverUs(std::int64_t doneUs, std::int64_t chunkUs) {
    if (chunkUs <= 0) return doneUs;
    // Rounds up to a multiple of the chunk: done 2500 with chunk 1000 gives 3000, and 3000 stays
    // 3000.
    return (doneUs + chunkUs - 1) / chunkUs * chunkUs;
}

}  // namespace kv27::sim
