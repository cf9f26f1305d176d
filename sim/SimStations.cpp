/*
 * Builds module configurations from the parsed options: one per station on the line, plus the
 * template for every later module under --line. Both copy options.module and change only what
 * differs per station or per factory setting.
 */
#include "SimOptions.h"

#include "Module1.h"
#include "StationBus.h"

#include <algorithm>

namespace kv27::sim {

// Keeps the first module's readings, guards and faults, but sets the default station address and
// 9600 baud, one stop bit, no parity, clears the offsets and drops the keeps-offsets fault.
ModuleConfig FactoryModule(const SimOptions& options) {
    ModuleConfig c = options.module;
    c.address = kDefaultStationAddress;
    c.baudPosition = kBaud9600Position;
    c.stopBitsPosition = kStopBits1Position;
    c.parityPosition = kParityNonePosition;
    c.offsets = {};
    c.keepsOffsets = false;
    return c;
}

// With no --address there is one station at options.module.address.
std::vector<ModuleConfig> StationConfigs(const SimOptions& options, std::uint16_t randomId) {
    constexpr std::int16_t kDegree = 10;  // tenths
    const std::vector<std::uint8_t> addresses =
        options.addresses.empty() ? std::vector<std::uint8_t>{options.module.address} : options.addresses;
    std::vector<ModuleConfig> configs;
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        ModuleConfig c = options.module;
        c.address = addresses[i];
        if (i > 0) c.keepsOffsets = false;  // only the first comes and goes
        // Counts the stations before this one with the same address, so addresses 3,3 give
        // DerivedId 0 and then 1, and IDs 0x0100 apart.
        const auto earlier = static_cast<std::size_t>(std::count(addresses.begin(), addresses.begin() + i, c.address));
        if (!options.ids.empty())
            c.id = options.ids[i];
        else
            c.id = addresses.size() == 1 ? randomId : DerivedId(c.address, earlier);
        // A single temps group leaves options.module's temperatures. Several are taken one per
        // station. With none, station i reads i degrees higher, so 250 becomes 270 for i = 2.
        if (options.temps.size() > 1) {
            c.temperatures = options.temps[i];
        } else if (options.temps.empty()) {
            for (auto& t : c.temperatures) t = static_cast<std::int16_t>(t + kDegree * static_cast<int>(i));
        }
        configs.push_back(c);
    }
    return configs;
}

}  // namespace kv27::sim
