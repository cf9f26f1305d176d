#pragma once

// kv27-sim's command line. Parsing is strict: a value that is not exactly what
// the option takes is an error, never a silent default.

#include "ModuleLine.h"
#include "NetListener.h"
#include "PtyTransport.h"
#include "VirtualMaster.h"
#include "VirtualModule.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv27::sim {

struct SimOptions {
    ModuleConfig module;  // the first station; the others differ in address, ID and temperatures
    TransportOptions transport;
    std::optional<std::uint16_t> id;      // the first station's; none: a random ID at start
    std::vector<std::uint8_t> addresses;  // one per station on the line; empty: module.address alone
    std::vector<std::uint16_t> ids;       // one per station, or none
    std::vector<std::array<std::int16_t, kChannelCount>> temps;  // one group for all, or one per station
    std::string link;                                            // empty: no symlink
    bool turnaroundGiven = false;                                // only meaningful with --wire
    bool productionLine = false;                                 // --line: modules come and go
    ModuleLineConfig line;                                       // with --line
    std::string lineOptionGiven;                                 // a --line option without --line
    std::uint32_t noiseSeed = 0;                                 // the scatter's, once --noise is known
    bool noiseSeedGiven = false;                                 // only meaningful with --noise
    bool master = false;                                         // --master: another master polls the modules
    MasterConfig masterConfig;                                   // with --master
    ListenOptions listen;                                        // --listen: a device server in front of the line
    std::string masterOptionGiven;                               // a --master option without --master
    std::optional<std::int16_t> bath;  // --bath: standard input sets the temperature every channel reads
    bool help = false;
    bool version = false;
};

// One command-line option. This table is the only description of the options:
// parsing, --help and the manual page are all made from it.
struct OptionRow {
    std::string_view name;      // "--baud"
    std::string_view value;     // what it takes, as --help names it ("RATE"); empty for a flag
    std::string_view section;   // --help heading it stands under
    std::string_view help;      // one or more lines as --help shows them, '\n' between them
    std::string_view expected;  // a good value, for error messages; empty for a flag
    bool (*apply)(SimOptions& options, const std::string& value);  // false: malformed value
};

// Every option in --help order.
const std::vector<OptionRow>& OptionTable();

// The text before and after the options in --help.
std::string_view HelpIntro();
std::string_view HelpClosing();

// nullopt with a one-line reason in `error` for anything malformed.
std::optional<SimOptions> ParseOptions(const std::vector<std::string>& args, std::string& error);

std::string HelpText();
// What --version prints: the program, the console's version, the licence.
std::string VersionText();

// The modules the options describe, in the order of --address. A single
// station without --id gets `randomId`; several get IDs derived from their
// address, and readings a degree apart, unless told otherwise.
std::vector<ModuleConfig> StationConfigs(const SimOptions& options, std::uint16_t randomId);

// A line of standard input under --bath: the bath's new temperature in
// tenths ("50", "49.9", spaces around it ignored); nullopt for anything else.
std::optional<std::int16_t> ParseBathLine(const std::string& line);

// What every module after the first is, with --line: the first's kind (its
// readings, guards, faults) at the factory's line settings and offsets.
ModuleConfig FactoryModule(const SimOptions& options);

}  // namespace kv27::sim
