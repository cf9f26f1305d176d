/*
 * Turns the simulator's command line into a SimOptions and builds its help text, both from the one
 * kOptions table. Each row gives an option's name, value placeholder, help section and help text,
 * the wording of what a value must look like, and a function that stores the value and says
 * whether it was well formed. ParseOptions looks each argument up in the table and applies it. It
 * checks the options against one another only after all are read, so their order does not matter.
 * Options that depend on another record the first of their names in SimOptions, so those checks
 * can name it.
 */
#include "SimOptions.h"

#include "Module1.h"
#include "SimValues.h"
#include "StationBus.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace kv27::sim {
namespace {

// Upper bound of --garbage in bytes, the same 1024 that its help and expected texts state.
constexpr long kMaxGarbage = 1024;
// Width of the help's left column: option and placeholder are padded to it, and continuation lines
// of help are indented by it.
constexpr std::size_t kHelpColumn = 24;
// Largest --noise amplitude in tenths of a degree, so 10.0 degrees.
constexpr std::int16_t kMaxNoiseTenths = 100;

// Largest gain error in percent, either way, handed to ParseDecimal as its bound.
constexpr double kMaxGainPercent = 10;
// One percent is 10,000 parts per million, so 0.5 percent becomes 5000 ppm.
constexpr double kPpmPerPercent = 10'000;

// An option of the virtual master: remembered, so that one given without --master is an error.
bool MasterOption(SimOptions& o, const char* name, bool ok) {
    // Only the first name is kept, so the error names the first such option given. A value that
    // failed is not recorded, since parsing stops there anyway.
    if (ok && o.masterOptionGiven.empty()) o.masterOptionGiven = name;
    return ok;
}

// A production-line option: remembered, so that one given without --line is an error.
bool LineOption(SimOptions& o, const char* name, bool ok) {
    if (ok && o.lineOptionGiven.empty()) o.lineOptionGiven = name;
    return ok;
}

// An option of the gateway: remembered, so that one given without --listen-mode mbap is an error.
bool GatewayOption(SimOptions& o, const char* name, bool ok) {
    // A gateway option is also noted as a mode option, so it needs --listen as well as
    // --listen-mode mbap.
    if (ok && o.listen.gatewayOptionGiven.empty()) o.listen.gatewayOptionGiven = name;
    if (ok && o.listen.modeOptionGiven.empty()) o.listen.modeOptionGiven = name;
    return ok;
}

// The device server's options together: each needs what it serves.
bool CheckListen(SimOptions& o, std::string& error) {
    // Mode and gateway options both need an address to listen on; the first of them given is named
    // in the error.
    if (!o.listen.address && !o.listen.modeOptionGiven.empty()) {
        error = o.listen.modeOptionGiven + " needs --listen";
        return false;
    }
    // A gateway option is refused unless the mode ended up mbap, whichever order --listen-mode and
    // the gateway option came in.
    if (!o.listen.gatewayOptionGiven.empty() && o.listen.mode != ListenMode::Mbap) {
        error = o.listen.gatewayOptionGiven + " needs --listen-mode mbap";
        return false;
    }
    // The gateway takes the line's turnaround and the listener takes --log. Both are copied only
    // after every option is read, so --turnaround and --log may come anywhere.
    o.listen.gateway.turnaroundMs = o.transport.turnaroundMs;
    o.listen.log = o.transport.log;
    return true;
}

// In --help order.
const std::vector<OptionRow> kOptions = {
    {"--address", "N[,N...]", "Module",
     "initial station address, 1 to 247 (default 1); a list\n"
     "puts several modules on the one line, each answering\n"
     "at its own address (a repeated address makes two\n"
     "modules answer at once, as with a real address clash)",
     "station addresses from 1 to 247, one per module, separated by commas (e.g. 1 or 1,7,42)",
     [](SimOptions& o, const std::string& v) {
         // A repeated --address replaces the earlier list. A number repeated inside the list is
         // kept, giving two modules at one address.
         o.addresses.clear();
         for (const auto& piece : SplitCommas(v)) {
             // Each address is bounded by VirtualModule::kMaxStationAddress before the narrowing
             // cast.
             const auto n = ParseInt(piece, 1, VirtualModule::kMaxStationAddress);
             if (!n) return false;
             o.addresses.push_back(static_cast<std::uint8_t>(*n));
         }
         // A value with no pieces is refused; otherwise the first address is also the module's own
         // starting address.
         if (o.addresses.empty()) return false;
         o.module.address = o.addresses.front();
         return true;
     }},
    {"--baud", "RATE", "Module",
     "initial baud rate, one of 300 600 1200 2400 4800 9600\n"
     "19200 38400 43000 56000 57600 115200 (default 9600);\n"
     "the pseudo-terminal starts at that rate too, except at\n"
     "43000, which the console does not support",
     "one of 300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 43000, 56000, 57600, 115200",
     [](SimOptions& o, const std::string& v) {
         // The value is bounded before the cast to 32 bits. BaudRatePosition turns the rate into
         // its place in the module's list, and a rate it has no place for makes the value
         // malformed.
         const auto n = ParseInt(v, 1, 1000000);
         const auto pos = n ? BaudRatePosition(static_cast<std::uint32_t>(*n)) : std::nullopt;
         if (pos) o.module.baudPosition = *pos;
         return pos.has_value();
     }},
    {"--id", "N[,N...]", "Module",
     "module ID, 0 to 65535, one per address (default random;\n"
     "with several addresses 0x4B00 plus the address)",
     "whole numbers from 0 to 65535, one per module, separated by commas",
     [](SimOptions& o, const std::string& v) {
         // As with --address, a repeated --id replaces the earlier list, and the first ID is also
         // kept alone in o.id. Whether the count matches the addresses is checked in ParseOptions.
         o.ids.clear();
         for (const auto& piece : SplitCommas(v)) {
             const auto n = ParseInt(piece, 0, 65535);
             if (!n) return false;
             o.ids.push_back(static_cast<std::uint16_t>(*n));
         }
         if (o.ids.empty()) return false;
         o.id = o.ids.front();
         return true;
     }},
    {"--temps", "T1,T2,T3,T4", "Module",
     "raw temperatures of channels 1 to 4 in degrees Celsius,\n"
     "tenths kept (default 25.0,-20.0,12.3,0); a reported\n"
     "temperature is the raw value plus the channel's offset.\n"
     "Several modules: one group for all, or one each\n"
     "separated by '/' (default: each a degree above the last)",
     "four temperatures in degrees Celsius separated by commas, e.g. 25.0,-20.0,12.3,0; "
     "several modules: one group each, separated by '/'",
     [](SimOptions& o, const std::string& v) {
         o.temps.clear();
         std::istringstream groups(v);
         // Groups are split at '/': "25,1,2,3/30,1,2,3" gives two groups, one per module.
         for (std::string group; std::getline(groups, group, '/');) {
             const auto pieces = SplitCommas(group);
             // Every group must hold exactly four temperatures, or the whole value is refused.
             if (pieces.size() != kChannelCount) return false;
             std::array<std::int16_t, kChannelCount> t{};
             for (std::size_t i = 0; i < pieces.size(); ++i) {
                 const auto one = ParseTemperature(pieces[i]);
                 if (!one) return false;
                 t[i] = *one;
             }
             o.temps.push_back(t);
         }
         // getline yields no empty group after a final '/', so without the check on the last
         // character "25,1,2,3/" would pass as one group. For an empty value the first test is
         // true, so v.back() is never reached.
         if (o.temps.empty() || v.back() == '/') return false;
         // The first group becomes the module's own starting temperatures.
         o.module.temperatures = o.temps.front();
         return true;
     }},
    {"--error-channels", "LIST", "Module", "channels (e.g. 3 or 1,3) that report the error mark 0xF800",
     "channel numbers from 1 to 4 separated by commas, e.g. 3 or 1,3",
     [](SimOptions& o, const std::string& v) {
         // Channels add to those of an earlier --error-channels rather than replacing them.
         for (const auto& piece : SplitCommas(v)) {
             const auto ch = ParseInt(piece, 1, kChannelCount);
             if (!ch) return false;
             // Channel N is index N-1; ParseInt's bounds keep the index within the array.
             o.module.errorChannels[static_cast<std::size_t>(*ch - 1)] = true;
         }
         // Only an empty value is refused here; a bad piece has already returned false.
         return !v.empty();
     }},
    {"--drift", "SEED", "Module",
     "temperatures move: per channel a slow wave around its\n"
     "--temps value (periods 1 to 4 minutes, up to 5 degrees)\n"
     "with noise of 0.2 degrees; SEED (0 to 4294967295) fixes\n"
     "the phases and the noise",
     "a seed from 0 to 4294967295",
     [](SimOptions& o, const std::string& v) {
         const auto n = ParseInt(v, 0, 0xFFFFFFFFL);
         if (n) {
             // The drift config is made on first use, so --drift and --drift-errors may come in
             // either order and each keeps what the other set.
             if (!o.module.drift) o.module.drift = DriftConfig{};
             o.module.drift->seed = static_cast<std::uint32_t>(*n);
         }
         return n.has_value();
     }},
    {"--drift-errors", "N", "Module",
     "with --drift (or alone, seed 0): on average one reading\n"
     "in N reports the error mark 0xF800",
     "a whole number from 1 to 1000000",
     [](SimOptions& o, const std::string& v) {
         const auto n = ParseInt(v, 1, 1000000);
         if (n) {
             if (!o.module.drift) o.module.drift = DriftConfig{};
             // --drift-errors given alone also makes the drift config, keeping whatever seed
             // DriftConfig starts with.
             o.module.drift->errorOneIn = static_cast<std::uint32_t>(*n);
         }
         return n.has_value();
     }},
    {"--sensor-error", "CH=DEG,...", "Module",
     "channels whose sensor reads off by DEG degrees Celsius,\n"
     "tenths kept (e.g. 2=0.7); the module adds its offset on\n"
     "top, so an offset of -0.7 on channel 2 puts it right",
     "channel=degrees pairs separated by commas, e.g. 2=0.7 or 1=-0.3,2=0.7",
     [](SimOptions& o, const std::string& v) {
         const auto pieces = SplitCommas(v);
         for (const auto& piece : pieces) {
             // Each piece must be CH=DEG. A piece without '=', or with a bad channel or
             // temperature, refuses the whole value, though earlier pieces are already stored.
             const auto eq = piece.find('=');
             if (eq == std::string::npos) return false;
             const auto ch = ParseInt(piece.substr(0, eq), 1, kChannelCount);
             const auto error = ParseTemperature(piece.substr(eq + 1));
             if (!ch || !error) return false;
             // A later pair for the same channel overwrites an earlier one.
             o.module.sensorErrors[static_cast<std::size_t>(*ch - 1)] = *error;
         }
         // An empty list is refused.
         return !pieces.empty();
     }},
    {"--gain", "CH=PCT,...", "Module",
     "channels whose sensor has a gain error of PCT percent\n"
     "(-10 to 10, e.g. 2=0.5 reads 100.5 in a bath at 100):\n"
     "reading = temperature x (1 + PCT/100) + sensor error\n"
     "+ offset; an offset can put it right at one\n"
     "temperature only",
     "channel=percent pairs separated by commas, e.g. 2=0.5 or 1=-0.2,2=0.5",
     [](SimOptions& o, const std::string& v) {
         const auto pieces = SplitCommas(v);
         for (const auto& piece : pieces) {
             const auto eq = piece.find('=');
             if (eq == std::string::npos) return false;
             const auto ch = ParseInt(piece.substr(0, eq), 1, kChannelCount);
             // ParseDecimal gets kMaxGainPercent as its bound, which keeps the percent within the
             // range the help gives.
             const auto pct = ParseDecimal(piece.substr(eq + 1), kMaxGainPercent);
             if (!ch || !pct) return false;
             // Percent becomes parts per million, rounded to nearest. "2=0.5" stores 5000 for
             // channel 2, and -10 gives -100000, well within int32.
             o.module.gainPpm[static_cast<std::size_t>(*ch - 1)] =
                 static_cast<std::int32_t>(std::llround(*pct * kPpmPerPercent));
         }
         return !pieces.empty();
     }},
    {"--bath", "DEG", "Module",
     "every channel of every module sits in one bath, at DEG\n"
     "degrees Celsius at start (instead of --temps); each line\n"
     "on standard input sets the bath anew (e.g. 50 or 49.9),\n"
     "answered on standard output with \"bath 50.0\"; a\n"
     "malformed line is said on standard error and ignored",
     "degrees Celsius, tenths kept, e.g. 0 or 37.5",
     [](SimOptions& o, const std::string& v) {
         // The bath is only remembered here; ParseOptions refuses it beside --temps and then fills
         // every channel with it.
         o.bath = ParseTemperature(v);
         return o.bath.has_value();
     }},
    {"--noise", "DEG", "Module",
     "every reading scatters by up to DEG degrees up or down\n"
     "(0 to 10.0, tenths kept), anew every 100 ms; the same\n"
     "under the same --noise-seed",
     "degrees Celsius from 0 to 10.0, e.g. 0.1",
     [](SimOptions& o, const std::string& v) {
         const auto tenths = ParseTemperature(v);
         // Temperatures parse to tenths, so "0.1" is 1 and the bound of 100 is 10.0 degrees. A
         // negative amplitude is refused.
         if (!tenths || *tenths < 0 || *tenths > kMaxNoiseTenths) return false;
         if (!o.module.noise) o.module.noise = NoiseConfig{};
         o.module.noise->amplitudeTenths = *tenths;
         return true;
     }},
    {"--noise-seed", "SEED", "Module", "with --noise: the seed of the scatter, 0 to 4294967295\n(default 0)",
     "a seed from 0 to 4294967295",
     [](SimOptions& o, const std::string& v) {
         // The seed is held aside and put into the noise config after every option is read, since
         // --noise makes that config and may come after --noise-seed.
         o.noiseSeedGiven = true;
         const auto n = ParseInt(v, 0, 0xFFFFFFFFL);
         if (n) o.noiseSeed = static_cast<std::uint32_t>(*n);
         return n.has_value();
     }},
    {"--restart-guard", "HEX", "Module",
     "value a write to 0x0025 must carry to restart the module\n"
     "(default 0x55AA)",
     "a 16-bit hexadecimal value such as 0x55AA",
     [](SimOptions& o, const std::string& v) { return ParseGuard(o.module.restartGuard, v); }},
    {"--reset-guard", "HEX", "Module",
     "value a write to 0x0109 must carry to reset address, baud\n"
     "rate, parity and stop bits within 2 s of power-up\n"
     "(default 0xA55A)",
     "a 16-bit hexadecimal value such as 0xA55A",
     [](SimOptions& o, const std::string& v) { return ParseGuard(o.module.resetGuard, v); }},
    {"--any-line", "", "Line",
     "answer whatever speed and stop bits the line is set to\n"
     "(by default only a line set like the module is\n"
     "understood; parity cannot be checked on a pseudo-terminal)",
     "", [](SimOptions& o, const std::string& v) { return SetFlag(o.transport.anyLine, v); }},
    {"--echo", "", "Line",
     "act as an RS-485 adapter that hears itself: every byte\n"
     "from the console goes straight back to it, before any\n"
     "answer (in the same burst when the answer is quick);\n"
     "the echo ignores the line settings, as an adapter\n"
     "repeats whatever it receives; with --no-reply only the\n"
     "echo comes back, as from an adapter with no module",
     "", [](SimOptions& o, const std::string& v) { return SetFlag(o.transport.echo, v); }},
    {"--wire", "", "Line",
     "pace the line like a cable: a request counts as heard\n"
     "only after its characters' time at the line's rate\n"
     "(start, data, parity and stop bits), the answer starts\n"
     "a turnaround later and leaves one character time per\n"
     "byte (a pseudo-terminal alone delivers all at once)",
     "", [](SimOptions& o, const std::string& v) { return SetFlag(o.transport.wire, v); }},
    {"--turnaround", "MS", "Line",
     "with --wire or --master: milliseconds from a\n"
     "request's last character to the start of the\n"
     "answer, 0 to 60000 (default 3)",
     "milliseconds from 0 to 60000",
     [](SimOptions& o, const std::string& v) {
         // Remembered so that ParseOptions can refuse --turnaround without --wire or --master.
         o.turnaroundGiven = true;
         return ParseMs(o.transport.turnaroundMs, v);
     }},
    {"--link", "PATH", "Line",
     "also make PATH a symlink to the device (removed at exit;\n"
     "an existing symlink there is replaced, another file is not)",
     "a path for the symlink",
     [](SimOptions& o, const std::string& v) {
         o.link = v;
         // An empty path, as from "--link=", is refused.
         return !v.empty();
     }},
    {"--line", "", "Production line",
     "stand for an end-of-line station: modules come and go.\n"
     "SIGUSR1 takes the module on the line away (it falls\n"
     "silent); after --gap the next is plugged in, as from\n"
     "the box: 9600 8N1, station 1, offsets 0, the next ID\n"
     "(the first module is as the options above say; with\n"
     "several addresses only the first comes and goes).\n"
     "Each change is a line on standard output, e.g.\n"
     "\"module 2 plugged: ID 4661\" or \"module 2 removed\"",
     "", [](SimOptions& o, const std::string& v) { return SetFlag(o.productionLine, v); }},
    {"--dwell", "SECONDS", "Production line",
     "with --line: take each module away this long after it\n"
     "was plugged (default: only on SIGUSR1); decimals allowed",
     "seconds from 0 to 86400, e.g. 10 or 2.5",
     [](SimOptions& o, const std::string& v) {
         // Besides being well formed, a dwell must be above zero, so a dwell of 0 is refused.
         return LineOption(o, "--dwell", ParseSeconds(o.line.dwellMs, v) && o.line.dwellMs > 0);
     }},
    {"--gap", "SECONDS", "Production line",
     "with --line: silence between a module taken away and\n"
     "the next plugged (default 3)",
     "seconds from 0 to 86400, e.g. 3 or 0.5",
     [](SimOptions& o, const std::string& v) { return LineOption(o, "--gap", ParseSeconds(o.line.gapMs, v)); }},
    {"--modules", "N", "Production line",
     "with --line: N modules in all, the first included; the\n"
     "line stays empty after the last (default: no end)",
     "a whole number from 1 to 65535",
     [](SimOptions& o, const std::string& v) {
         const auto n = ParseInt(v, 1, 65535);
         if (n) o.line.modules = static_cast<int>(*n);
         return LineOption(o, "--modules", n.has_value());
     }},
    {"--keeps-offsets", "LIST", "Production line",
     "with --line: these modules (1 is the first) answer\n"
     "offset writes but keep their offsets, so that a check\n"
     "after writing finds them wrong",
     "module numbers from 1 to 65535 separated by commas, e.g. 2 or 2,5",
     [](SimOptions& o, const std::string& v) {
         for (const auto& piece : SplitCommas(v)) {
             const auto n = ParseInt(piece, 1, 65535);
             if (!n) return false;
             // Module numbers go into a set, so repeats do no harm. Module 1 is applied to the
             // first module in ParseOptions.
             o.line.keepsOffsets.insert(static_cast<int>(*n));
         }
         return LineOption(o, "--keeps-offsets", !v.empty());
     }},
    {"--master", "", "Another master",
     "play another master (a PLC, a SCADA system) that polls\n"
     "the modules: its requests and their replies go to\n"
     "whoever listens on the device, paced as on a cable;\n"
     "nothing is read from it. At exit the counts of\n"
     "requests and replies played, and of bytes the listener\n"
     "wrote, go to standard output",
     "", [](SimOptions& o, const std::string& v) { return SetFlag(o.master, v); }},
    {"--poll", "FIRST:COUNT,...", "Another master",
     "with --master: the reads it makes of every station\n"
     "(registers decimal or 0x hexadecimal, 1 to 125 each;\n"
     "default 0x28:4, the four temperatures)",
     "reads as FIRST:COUNT separated by commas (e.g. 0x28:4,0x1F4:4,1)",
     [](SimOptions& o, const std::string& v) {
         // ParseReads fills the master's read list, and only a well-formed value marks --poll as
         // given.
         return MasterOption(o, "--poll", ParseReads(o.masterConfig.reads, v));
     }},
    {"--interval", "MS", "Another master",
     "with --master: milliseconds from the end of one exchange\n"
     "to the next request, 0 to 60000 (default 100; 0 polls\n"
     "back to back, 3.5 characters apart)",
     "milliseconds from 0 to 60000",
     [](SimOptions& o, const std::string& v) {
         return MasterOption(o, "--interval", ParseMs(o.masterConfig.intervalMs, v));
     }},
    {"--chunk-ms", "MS", "Another master",
     "with --master: hand the line's bytes on in pieces every\n"
     "MS milliseconds, as a USB adapter does (16 by default\n"
     "on many), 0 to 60000 (default 0: each frame whole)",
     "milliseconds from 0 to 60000",
     [](SimOptions& o, const std::string& v) {
         return MasterOption(o, "--chunk-ms", ParseMs(o.masterConfig.chunkMs, v));
     }},
    {"--listen", "HOST:PORT", "Network",
     "also serve the line over TCP, as a device server would,\n"
     "on HOST:PORT: a name, an IPv4 address or an IPv6\n"
     "address in brackets (127.0.0.1:1502, [::1]:1502);\n"
     "PORT 0 takes a free port. After the device, standard\n"
     "output has a line \"listening on ADDRESS:PORT (MODE)\"\n"
     "for each address listened on. One client at a time:\n"
     "another is refused (its connection closed at once)",
     "HOST:PORT with a port from 0 to 65535, an IPv6 address in brackets (e.g. 127.0.0.1:1502 or [::1]:0)",
     [](SimOptions& o, const std::string& v) {
         // A later --listen replaces the address.
         o.listen.address = ParseListenAddress(v);
         return o.listen.address.has_value();
     }},
    {"--listen-mode", "MODE", "Network",
     "with --listen: raw (the bytes both ways untouched),\n"
     "mbap (a Modbus TCP gateway: the unit identifier is the\n"
     "station) or rfc2217 (Telnet with the com-port option:\n"
     "the client sets the line's rate and stop bits, which\n"
     "the module then hears); default raw",
     "one of raw, mbap, rfc2217",
     [](SimOptions& o, const std::string& v) {
         const auto mode = ParseListenMode(v);
         if (mode) o.listen.mode = *mode;
         // --listen-mode records itself only if no gateway option came first, so the error names
         // whichever came first.
         if (o.listen.modeOptionGiven.empty()) o.listen.modeOptionGiven = "--listen-mode";
         return mode.has_value();
     }},
    {"--gateway-timeout", "MS", "Network",
     "with --listen-mode mbap: milliseconds an answer may take\n"
     "to start once the request is on the line, and may pause,\n"
     "before the gateway answers exception 0x0B, 1 to 60000\n"
     "(default: the turnaround, four characters at the line's\n"
     "rate and 5 ms; 12 at 9600)",
     "milliseconds from 1 to 60000",
     [](SimOptions& o, const std::string& v) {
         // The timeout is bounded by kMaxDelayMs, and zero is refused.
         const auto n = ParseInt(v, 1, kMaxDelayMs);
         if (n) o.listen.gateway.timeoutMs = static_cast<int>(*n);
         return GatewayOption(o, "--gateway-timeout", n.has_value());
     }},
    {"--gateway-path-down", "", "Network",
     "with --listen-mode mbap: answer every request with\n"
     "exception 0x0A (gateway path unavailable), nothing put\n"
     "on the line",
     "",
     [](SimOptions& o, const std::string& v) {
         SetFlag(o.listen.gateway.pathDown, v);
         // The option is accepted whatever SetFlag returns, and it counts as a gateway option.
         return GatewayOption(o, "--gateway-path-down", true);
     }},
    {"--reply-delay", "MS", "Faults, for tests", "wait MS milliseconds before each answer",
     "milliseconds from 0 to 60000",
     [](SimOptions& o, const std::string& v) { return ParseMs(o.transport.replyDelayMs, v); }},
    {"--split-gap", "MS", "Faults, for tests", "send each answer in two pieces, MS milliseconds apart",
     "milliseconds from 0 to 60000",
     [](SimOptions& o, const std::string& v) { return ParseMs(o.transport.splitGapMs, v); }},
    {"--no-reply", "", "Faults, for tests", "act on requests but never answer", "",
     [](SimOptions& o, const std::string& v) { return SetFlag(o.transport.noReply, v); }},
    {"--bad-crc", "", "Faults, for tests", "answers carry a wrong CRC", "",
     [](SimOptions& o, const std::string& v) { return SetFlag(o.transport.badCrc, v); }},
    {"--stuck-offsets", "", "Faults, for tests", "answer offset writes as done but keep the old offsets", "",
     [](SimOptions& o, const std::string& v) { return SetFlag(o.module.keepsOffsets, v); }},
    {"--garbage", "N", "Faults, for tests", "N bytes of noise right before each answer (0 to 1024)",
     "a number of bytes from 0 to 1024",
     [](SimOptions& o, const std::string& v) {
         const auto n = ParseInt(v, 0, kMaxGarbage);
         // The count is held within 0 to kMaxGarbage before the cast to size_t.
         if (n) o.transport.garbage = static_cast<std::size_t>(*n);
         return n.has_value();
     }},
    {"--flood", "", "Faults, for tests",
     "continuous noise on the line at the module's rate; noise\n"
     "never forms a frame with a correct CRC",
     "", [](SimOptions& o, const std::string& v) { return SetFlag(o.transport.flood, v); }},
    {"--log", "", "Other", "print each request and answer as frame text on stderr", "",
     [](SimOptions& o, const std::string& v) { return SetFlag(o.transport.log, v); }},
    {"--help", "", "Other", "show this text and exit", "",
     [](SimOptions& o, const std::string& v) { return SetFlag(o.help, v); }},
    {"--version", "", "Other", "show the version and exit", "",
     [](SimOptions& o, const std::string& v) { return SetFlag(o.version, v); }},
};

}  // namespace

// Gives code outside this file the table itself, in help order.
const std::vector<OptionRow>& OptionTable() { return kOptions; }

std::string_view HelpIntro() {
    // Raw string: its line breaks are the text's own, and HelpText prints it first.
    return R"(Usage: kv27-sim [OPTION]...
A virtual KV27-N four-channel temperature module that answers Modbus RTU
requests on a new pseudo-terminal. The first line on standard output is the
device path to open (e.g. /dev/pts/5); SIGINT or SIGTERM stops it (exit 0).
)";
}

std::string_view HelpClosing() {
    // HelpText prints this last, after a blank line.
    return R"(Options take their value as the next argument or after '=' (--baud=19200).
An unknown option or a malformed value is an error (exit status 2).
)";
}

// Reads args in order and stops at the first problem: it puts a message into error and returns
// nullopt, and the partly filled options are dropped.
std::optional<SimOptions> ParseOptions(const std::vector<std::string>& args, std::string& error) {
    SimOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> value;
        // Only an argument starting with "--" is split, at its first '='. "--baud=19200" gives
        // name --baud and value 19200; "--link=" gives an empty value, which --link refuses.
        if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
        }
        // A linear search on the whole name; a shortened option name is unknown.
        const auto row =
            std::find_if(kOptions.begin(), kOptions.end(), [&](const OptionRow& s) { return s.name == name; });
        if (row == kOptions.end()) {
            error = "unknown option '" + args[i] + "'";
            return std::nullopt;
        }
        // A row with no placeholder is a flag: "--echo=1" is an error. Its apply gets an empty
        // string, and its result is not checked.
        if (row->value.empty()) {
            if (value) {
                error = "option " + name + " takes no value";
                return std::nullopt;
            }
            row->apply(o, {});
            continue;
        }
        const std::string expected(row->expected);
        if (!value) {
            if (i + 1 >= args.size()) {
                error = "option " + name + " needs a value: " + expected;
                return std::nullopt;
            }
            // The next argument is taken as the value whatever it looks like, so "--link --echo"
            // makes "--echo" the symlink path.
            value = args[++i];
        }
        if (!row->apply(o, *value)) {
            error = "bad value '" + *value + "' for " + name + ": expected " + expected;
            return std::nullopt;
        }
    }
    // Checks that span several options start here, once every argument has been applied.
    if (o.turnaroundGiven && !o.transport.wire && !o.master) {
        error = "--turnaround needs --wire or --master";
        return std::nullopt;
    }
    if (!CheckListen(o, error)) return std::nullopt;
    // A master option given without --master is refused, naming the first one recorded.
    if (!o.masterOptionGiven.empty() && !o.master) {
        error = o.masterOptionGiven + " needs --master";
        return std::nullopt;
    }
    if (o.master && o.productionLine) {
        error = "--master and --line cannot go together";
        return std::nullopt;
    }
    // Likewise a production-line option needs --line.
    if (!o.lineOptionGiven.empty() && !o.productionLine) {
        error = o.lineOptionGiven + " needs --line";
        return std::nullopt;
    }
    // On a production line, the first module keeps its offsets only if module 1 is in
    // --keeps-offsets; this overrides --stuck-offsets.
    if (o.productionLine) o.module.keepsOffsets = o.line.keepsOffsets.count(1) > 0;
    if (o.noiseSeedGiven && !o.module.noise) {
        error = "--noise-seed needs --noise";
        return std::nullopt;
    }
    // The noise seed goes in now, since whether --noise made a config is only known after all
    // options are read.
    if (o.module.noise) o.module.noise->seed = o.noiseSeed;
    // With no --address there is one station.
    const std::size_t stations = std::max<std::size_t>(1, o.addresses.size());
    // "--address 1,7" with "--id 5" is refused with a count of 2; with no --address, exactly one
    // ID is allowed.
    if (!o.ids.empty() && o.ids.size() != stations) {
        error = "--id needs one ID per address of --address (" + std::to_string(stations) + ")";
        return std::nullopt;
    }
    if (o.bath && !o.temps.empty()) {
        error = "--bath and --temps cannot go together";
        return std::nullopt;
    }
    // --bath sets all four channels to one value and stands as the single group shared by every
    // module.
    if (o.bath) {
        o.module.temperatures.fill(*o.bath);
        o.temps = {o.module.temperatures};
    }
    // One group is shared by all modules; otherwise there must be one per station, so three
    // addresses with two groups is refused.
    if (o.temps.size() > 1 && o.temps.size() != stations) {
        error = "--temps needs one group of four, or one per address of --address (" + std::to_string(stations) + ")";
        return std::nullopt;
    }
    return o;
}

std::string HelpText() {
    std::string text(HelpIntro());
    std::string_view section;
    for (const OptionRow& row : kOptions) {
        // Rows of one section sit together in kOptions, so a heading is printed each time the
        // section changes.
        if (row.section != section) {
            section = row.section;
            text.append("\n").append(section).append(":\n");
        }
        std::string left = "  ";
        left.append(row.name);
        if (!row.value.empty()) left.append(" ").append(row.value);
        // The left part is padded to kHelpColumn, or to one space past its end if longer. "
        // --address N[,N...]" is 20 characters and gets 4 spaces; "  --sensor-error CH=DEG,..." is
        // 27 and gets 1.
        left.resize(std::max(left.size() + 1, kHelpColumn), ' ');
        text += left;
        std::size_t from = 0;
        while (true) {
            const auto end = row.help.find('\n', from);
            // When no newline is left, end is npos and the substring runs to the end of the help.
            text += std::string(row.help.substr(from, end - from)) + "\n";
            if (end == std::string_view::npos) break;
            from = end + 1;
            // Lines after the first start at the help column, so they sit under the first.
            text += std::string(kHelpColumn, ' ');
        }
    }
    return text + "\n" + std::string(HelpClosing());
}

// KV27_VERSION must expand to a string literal, as it is joined to its neighbours at compile time.
std::string VersionText() {
    // The virtual module comes with the console and carries its version.
    return "kv27-sim " KV27_VERSION
           "\n"
           "Copyright (c) 2026 KV27 console developers\n"
           "Released under the MIT licence.\n";
}

}  // namespace kv27::sim
