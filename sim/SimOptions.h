#pragma once

// kv27-sim's command line. Parsing is strict: a value that is not exactly what
// the option takes is an error, never a silent default.

#include "PtyTransport.h"
#include "VirtualModule.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kv27::sim {

struct SimOptions {
  ModuleConfig module;  // the first station; the others differ in address, ID and temperatures
  TransportOptions transport;
  std::optional<std::uint16_t> id;  // the first station's; none: a random ID at start
  std::vector<std::uint8_t> addresses;  // one per station on the line; empty: module.address alone
  std::vector<std::uint16_t> ids;       // one per station, or none
  std::vector<std::array<std::int16_t, kChannelCount>> temps;  // one group for all, or one per station
  std::string link;                 // empty: no symlink
  bool help = false;
};

// nullopt with a one-line reason in `error` for anything malformed.
std::optional<SimOptions> ParseOptions(const std::vector<std::string>& args, std::string& error);

std::string HelpText();

// The modules the options describe, in the order of --address. A single
// station without --id gets `randomId`; several get IDs derived from their
// address, and readings a degree apart, unless told otherwise.
std::vector<ModuleConfig> StationConfigs(const SimOptions& options, std::uint16_t randomId);

}  // namespace kv27::sim
