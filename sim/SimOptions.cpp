#include "SimOptions.h"

#include "Module1.h"
#include "StationBus.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <map>
#include <sstream>

namespace kv27::sim {
namespace {

constexpr long kMaxDelayMs = 60000;
constexpr long kMaxGarbage = 1024;

std::optional<long> ParseInt(const std::string& text, long min, long max) {
  long v = 0;
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, v);
  if (text.empty() || r.ec != std::errc() || r.ptr != end || v < min || v > max) return std::nullopt;
  return v;
}

std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> pieces;
  std::string piece;
  std::istringstream in(text);
  while (std::getline(in, piece, ',')) pieces.push_back(piece);
  if (!text.empty() && text.back() == ',') pieces.emplace_back();
  return pieces;
}

std::optional<std::int16_t> ParseTemperature(const std::string& text) {
  double v = 0;
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, v);
  if (text.empty() || r.ec != std::errc() || r.ptr != end) return std::nullopt;
  const auto tenths = EncodeTenths(v);
  // The error mark is kept for --error-channels, so a reading can never fake it.
  if (!tenths || *tenths == kTemperatureErrorMark) return std::nullopt;
  return tenths;
}

}  // namespace

std::optional<SimOptions> ParseOptions(const std::vector<std::string>& args, std::string& error) {
  SimOptions o;
  using Handler = std::function<bool(const std::string&)>;
  // Options that take a value; each handler says whether the value is good.
  const std::map<std::string, std::pair<Handler, const char*>> valued = {
      {"--address", {[&](const std::string& v) {
                       o.addresses.clear();
                       for (const auto& piece : SplitCommas(v)) {
                         const auto n = ParseInt(piece, 1, VirtualModule::kMaxStationAddress);
                         if (!n) return false;
                         o.addresses.push_back(static_cast<std::uint8_t>(*n));
                       }
                       if (o.addresses.empty()) return false;
                       o.module.address = o.addresses.front();
                       return true;
                     },
                     "station addresses from 1 to 247, one per module, separated by commas (e.g. 1 or 1,7,42)"}},
      {"--baud", {[&](const std::string& v) {
                    const auto n = ParseInt(v, 1, 1000000);
                    const auto pos = n ? BaudRatePosition(static_cast<std::uint32_t>(*n)) : std::nullopt;
                    if (pos) o.module.baudPosition = *pos;
                    return pos.has_value();
                  },
                  "one of 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 43000, 56000, 57600, 115200"}},
      {"--id", {[&](const std::string& v) {
                  o.ids.clear();
                  for (const auto& piece : SplitCommas(v)) {
                    const auto n = ParseInt(piece, 0, 65535);
                    if (!n) return false;
                    o.ids.push_back(static_cast<std::uint16_t>(*n));
                  }
                  if (o.ids.empty()) return false;
                  o.id = o.ids.front();
                  return true;
                },
                "whole numbers from 0 to 65535, one per module, separated by commas"}},
      {"--temps", {[&](const std::string& v) {
                     o.temps.clear();
                     std::istringstream groups(v);
                     for (std::string group; std::getline(groups, group, '/');) {
                       const auto pieces = SplitCommas(group);
                       if (pieces.size() != kChannelCount) return false;
                       std::array<std::int16_t, kChannelCount> t{};
                       for (std::size_t i = 0; i < pieces.size(); ++i) {
                         const auto one = ParseTemperature(pieces[i]);
                         if (!one) return false;
                         t[i] = *one;
                       }
                       o.temps.push_back(t);
                     }
                     if (o.temps.empty() || v.back() == '/') return false;
                     o.module.temperatures = o.temps.front();
                     return true;
                   },
                   "four temperatures in degrees Celsius separated by commas, e.g. 25.0,-20.0,12.3,0; "
                   "several modules: one group each, separated by '/'"}},
      {"--error-channels", {[&](const std::string& v) {
                              for (const auto& piece : SplitCommas(v)) {
                                const auto ch = ParseInt(piece, 1, kChannelCount);
                                if (!ch) return false;
                                o.module.errorChannels[static_cast<std::size_t>(*ch - 1)] = true;
                              }
                              return !v.empty();
                            },
                            "channel numbers from 1 to 4 separated by commas, e.g. 3 or 1,3"}},
      {"--restart-guard", {[&](const std::string& v) {
                             const auto g = ParseHex16(v);
                             if (g) o.module.restartGuard = *g;
                             return g.has_value();
                           },
                           "a 16-bit hexadecimal value such as 0x55AA"}},
      {"--reset-guard", {[&](const std::string& v) {
                           const auto g = ParseHex16(v);
                           if (g) o.module.resetGuard = *g;
                           return g.has_value();
                         },
                         "a 16-bit hexadecimal value such as 0xA55A"}},
      {"--reply-delay", {[&](const std::string& v) {
                           const auto n = ParseInt(v, 0, kMaxDelayMs);
                           if (n) o.transport.replyDelayMs = static_cast<int>(*n);
                           return n.has_value();
                         },
                         "milliseconds from 0 to 60000"}},
      {"--split-gap", {[&](const std::string& v) {
                         const auto n = ParseInt(v, 0, kMaxDelayMs);
                         if (n) o.transport.splitGapMs = static_cast<int>(*n);
                         return n.has_value();
                       },
                       "milliseconds from 0 to 60000"}},
      {"--garbage", {[&](const std::string& v) {
                       const auto n = ParseInt(v, 0, kMaxGarbage);
                       if (n) o.transport.garbage = static_cast<std::size_t>(*n);
                       return n.has_value();
                     },
                     "a number of bytes from 0 to 1024"}},
      {"--link", {[&](const std::string& v) {
                    o.link = v;
                    return !v.empty();
                  },
                  "a path for the symlink"}},
  };
  const std::map<std::string, bool*> flags = {
      {"--any-line", &o.transport.anyLine}, {"--no-reply", &o.transport.noReply},
      {"--bad-crc", &o.transport.badCrc},   {"--flood", &o.transport.flood},
      {"--log", &o.transport.log},          {"--help", &o.help},
  };

  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> value;
    if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
    }
    if (const auto f = flags.find(name); f != flags.end()) {
      if (value) {
        error = "option " + name + " takes no value";
        return std::nullopt;
      }
      *f->second = true;
      continue;
    }
    const auto v = valued.find(name);
    if (v == valued.end()) {
      error = "unknown option '" + args[i] + "'";
      return std::nullopt;
    }
    if (!value) {
      if (i + 1 >= args.size()) {
        error = "option " + name + " needs a value: " + v->second.second;
        return std::nullopt;
      }
      value = args[++i];
    }
    if (!v->second.first(*value)) {
      error = "bad value '" + *value + "' for " + name + ": expected " + v->second.second;
      return std::nullopt;
    }
  }
  const std::size_t stations = std::max<std::size_t>(1, o.addresses.size());
  if (!o.ids.empty() && o.ids.size() != stations) {
    error = "--id needs one ID per address of --address (" + std::to_string(stations) + ")";
    return std::nullopt;
  }
  if (o.temps.size() > 1 && o.temps.size() != stations) {
    error = "--temps needs one group of four, or one per address of --address (" + std::to_string(stations) + ")";
    return std::nullopt;
  }
  return o;
}

std::string HelpText() {
  return R"(Usage: kv27-sim [OPTION]...
A virtual KV27-N four-channel temperature module that answers Modbus RTU
requests on a new pseudo-terminal. The first line on standard output is the
device path to open (e.g. /dev/pts/5); SIGINT or SIGTERM stops it (exit 0).

Module:
  --address N[,N...]    initial station address, 1 to 247 (default 1); a list
                        puts several modules on the one line, each answering
                        at its own address (a repeated address makes two
                        modules answer at once, as with a real address clash)
  --baud RATE           initial baud rate, one of 300 600 1200 2400 4800 9600
                        19200 38400 43000 56000 57600 115200 (default 9600)
  --id N[,N...]         module ID, 0 to 65535, one per address (default random;
                        with several addresses 0x4B00 plus the address)
  --temps T1,T2,T3,T4   raw temperatures of channels 1 to 4 in degrees Celsius,
                        tenths kept (default 25.0,-20.0,12.3,0); a reported
                        temperature is the raw value plus the channel's offset.
                        Several modules: one group for all, or one each
                        separated by '/' (default: each a degree above the last)
  --error-channels LIST channels (e.g. 3 or 1,3) that report the error mark 0xF800
  --restart-guard HEX   value a write to 0x0025 must carry to restart the module
                        (default 0x55AA)
  --reset-guard HEX     value a write to 0x0109 must carry to reset address, baud
                        rate, parity and stop bits within 2 s of power-up
                        (default 0xA55A)

Line:
  --any-line            answer whatever speed and stop bits the line is set to
                        (by default only a line set like the module is
                        understood; parity cannot be checked on a pseudo-terminal)
  --link PATH           also make PATH a symlink to the device (removed at exit;
                        an existing symlink there is replaced, another file is not)

Faults, for tests:
  --reply-delay MS      wait MS milliseconds before each answer
  --split-gap MS        send each answer in two pieces, MS milliseconds apart
  --no-reply            act on requests but never answer
  --bad-crc             answers carry a wrong CRC
  --garbage N           N bytes of noise right before each answer (0 to 1024)
  --flood               continuous noise on the line at the module's rate; noise
                        never forms a frame with a correct CRC

Other:
  --log                 print each request and answer as frame text on stderr
  --help                show this text and exit

Options take their value as the next argument or after '=' (--baud=19200).
An unknown option or a malformed value is an error (exit status 2).
)";
}

std::vector<ModuleConfig> StationConfigs(const SimOptions& options, std::uint16_t randomId) {
  constexpr std::int16_t kDegree = 10;  // tenths
  const std::vector<std::uint8_t> addresses =
      options.addresses.empty() ? std::vector<std::uint8_t>{options.module.address} : options.addresses;
  std::vector<ModuleConfig> configs;
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    ModuleConfig c = options.module;
    c.address = addresses[i];
    const auto earlier = static_cast<std::size_t>(std::count(addresses.begin(), addresses.begin() + i, c.address));
    if (!options.ids.empty()) c.id = options.ids[i];
    else c.id = addresses.size() == 1 ? randomId : DerivedId(c.address, earlier);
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
