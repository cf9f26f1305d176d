#pragma once

// kv27-sim's command line. Parsing is strict: a value that is not exactly what
// the option takes is an error, never a silent default.

#include "PtyTransport.h"
#include "VirtualModule.h"

#include <optional>
#include <string>
#include <vector>

namespace kv27::sim {

struct SimOptions {
  ModuleConfig module;
  TransportOptions transport;
  std::optional<std::uint16_t> id;  // none: a random ID at start
  std::string link;                 // empty: no symlink
  bool help = false;
};

// nullopt with a one-line reason in `error` for anything malformed.
std::optional<SimOptions> ParseOptions(const std::vector<std::string>& args, std::string& error);

std::string HelpText();

}  // namespace kv27::sim
