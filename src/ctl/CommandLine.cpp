#include "CommandLine.h"
#include "net/RoundTrip.h"

#include "protocol/Reference.h"
#include "protocol/RegisterMap.h"
#include "protocol/Station.h"
#include "protocol/StationList.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string_view>

namespace ctl {
namespace {

constexpr int kLongestTimeoutMs = 60'000;
constexpr long long kLongestIntervalMs = 24LL * 3600 * 1000;
constexpr int kShortestCalibrationPollMs = 100;
constexpr int kLongestCalibrationPollMs = 10'000;

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// A whole decimal number, nothing else around it.
std::optional<long long> Whole(const std::string& text) {
    long long v = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, v);
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return v;
}

// A plain decimal number ("12.7", "-0.5"), read the same in every locale.
std::optional<double> Decimal(const std::string& text) {
    std::size_t i = 0, digits = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) ++digits;
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) ++digits;
    if (digits == 0 || i != text.size()) return std::nullopt;
    double v = 0;
    const char* first = text.data() + (text[0] == '+' ? 1 : 0);
    const auto [ptr, ec] = std::from_chars(first, text.data() + text.size(), v);
    if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return v;
}

std::optional<int> InRange(const std::string& text, long long low, long long high) {
    const auto v = Whole(text);
    if (!v || *v < low || *v > high) return std::nullopt;
    return static_cast<int>(*v);
}

std::optional<int> IndexOf(const std::string& text, std::initializer_list<std::string_view> names) {
    const std::string l = Lower(text);
    int i = 0;
    for (std::string_view n : names) {
        if (l == n) return i;
        ++i;
    }
    return std::nullopt;
}

std::string RateList() {
    std::string s;
    for (std::uint32_t rate : kv27::kBaudRates) {
        if (rate == kv27::kUnsupportedRate) continue;
        if (!s.empty()) s += ' ';
        s += std::to_string(rate);
    }
    return s;
}

// A rate the PC and the module both run: the module's list but 43000.
std::optional<std::uint32_t> Rate(const std::string& text) {
    const auto v = Whole(text);
    if (!v || *v == kv27::kUnsupportedRate || *v < 0 || *v > UINT32_MAX) return std::nullopt;
    if (!kv27::BaudRatePosition(static_cast<std::uint32_t>(*v))) return std::nullopt;
    return static_cast<std::uint32_t>(*v);
}

// An offset as profiles take it: degrees with at most one decimal. nullopt
// with what is wrong in `why`.
std::optional<std::int16_t> Offset(const std::string& text, std::string& why) {
    const auto v = Decimal(text);
    std::int16_t tenths = 0;
    switch (v ? kv27::ExactTenths(*v, tenths) : kv27::TenthsProblem::OutOfRange) {
        case kv27::TenthsProblem::None: return tenths;
        case kv27::TenthsProblem::MoreThanOneDecimal:
            why = text + " has more than one decimal (the unit is 0.1 °C)";
            return std::nullopt;
        case kv27::TenthsProblem::OutOfRange: break;
    }
    why = "the value is a number of degrees from -3276.8 to 3276.7";
    return std::nullopt;
}

// The fields between commas, empty ones kept: "a,,b" is three.
std::vector<std::string> SplitCommas(const std::string& text) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const auto comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) return parts;
        start = comma + 1;
    }
}

// The points a calibration may visit, as the calibration's own model says.
constexpr std::size_t kMaxPoints = 7;

// A free text for the certificate, taken as it is (an empty one too).
template <std::optional<std::string> Options::*Field>
bool Text(Options& o, const std::string& value) {
    o.*Field = value;
    return true;
}

struct OptionRow {
    const char* name;
    const char* valueName;  // nullptr: a flag
    const char* help;
    const char* allowed;  // what the error says it takes
    bool (*apply)(Options& o, const std::string& value);
};

const OptionRow kOptions[] = {
    {"--port", "PORT",
     "the module's port: a COM name of the console's map\n(COM3; see 'ports'), a device path (/dev/ttyUSB0)\n"
     "or a network line: rtu+tcp://HOST:PORT (a device\nserver), tcp://HOST[:PORT] (a Modbus TCP gateway,\n"
     "port 502) or rfc2217://HOST:PORT (a device server\nthat lets the PC set its line)",
     "a COM name such as COM3, a device path or a network line such as rtu+tcp://10.0.0.5:4001",
     [](Options& o, const std::string& v) {
         o.port = v;
         return !v.empty();
     }},
    {"--baud", "RATE", "the PC's line rate (default 9600)", nullptr,
     [](Options& o, const std::string& v) {
         const auto r = Rate(v);
         if (r) o.baud = *r;
         return r.has_value();
     }},
    {"--parity", "P", "the PC's parity: none (default), odd or even", "none, odd or even",
     [](Options& o, const std::string& v) {
         const auto p = IndexOf(v, {"none", "odd", "even"});
         if (p) o.parity = *p;
         return p.has_value();
     }},
    {"--stop", "N", "the PC's stop bits: 1 (default) or 2", "1 or 2",
     [](Options& o, const std::string& v) {
         const auto s = IndexOf(v, {"1", "2"});
         if (s) o.stopBits = *s;
         return s.has_value();
     }},
    // Which stations a command takes is said once the command is known.
    {"--station", "N",
     "the module's station address, 1 to 247 (default 1);\n0, every module on the line, only for restart and\n"
     "reset; ports, detect, scan and commission take none;\nwatch: up to 16 stations, 1,7,42 or 1-8",
     "a station address, a whole number from 1 to 247 (0, every module at once, only for restart and reset); "
     "watch: up to 16 stations as 1,7,42 or 1-8",
     [](Options& o, const std::string& v) {
         o.stations.clear();
         // One station: its range is the command's, checked once the command is known.
         if (const auto s = kv27::WholeNumber(v); s && *s >= INT_MIN && *s <= INT_MAX) {
             o.station = static_cast<int>(*s);
             return o.stationGiven = true;
         }
         // Else a list for watch ("1,7,42", "1-8"); anything else is no station.
         if (v.find_first_of(",-") == std::string::npos) return false;
         const kv27::StationListParse list = kv27::ParseStationList(v);
         if (list.error != kv27::StationListError::None) return false;
         o.stations.assign(list.stations.begin(), list.stations.end());
         o.station = o.stations.front();
         return o.stationGiven = true;
     }},
    {"--timeout", "MS", "how long the module may take to begin an answer,\n1 to 60000 milliseconds (default 500)",
     "a number of milliseconds from 1 to 60000",
     [](Options& o, const std::string& v) {
         const auto t = InRange(v, 1, kLongestTimeoutMs);
         if (t) o.timeoutMs = *t;
         return t.has_value();
     }},
    {"--net-delay", "MS",
     "a network line's round trip, added to every answer's\ntime, 0 to 10000 milliseconds (default: measured\n"
     "as it connects, or [Network] DelayMs)",
     "a number of milliseconds from 0 to 10000",
     [](Options& o, const std::string& v) {
         const auto t = InRange(v, 0, net::kMostRoundTripMs);
         if (t) o.netDelayMs = *t;
         return t.has_value();
     }},
    {"--interval", "MS",
     "watch: milliseconds from one reading to the next\n(default 1000; 0: each as soon as the one before\nhas ended); "
     "calibrate: 100 to 10000",
     "a number of milliseconds from 0 to 86400000",
     [](Options& o, const std::string& v) {
         const auto t = Whole(v);
         if (!t || *t < 0 || *t > kLongestIntervalMs) return false;
         o.intervalMs = static_cast<int>(*t);
         return true;
     }},
    {"--count", "N",
     "watch: stop after N readings (of every station\nwatched); listen: after N frames (default: until\ninterrupted)",
     "a whole number from 1",
     [](Options& o, const std::string& v) {
         const auto n = Whole(v);
         if (!n || *n < 1) return false;
         o.count = *n;
         return true;
     }},
    {"--seconds", "S", "listen: stop after S seconds (default: until\ninterrupted)",
     "a number of seconds above 0, up to 86400",
     [](Options& o, const std::string& v) {
         const auto s = Decimal(v);
         if (!s || !(*s > 0) || *s * 1000 > kLongestIntervalMs) return false;
         o.listenMs = std::max(1LL, std::llround(*s * 1000));
         return true;
     }},
    {"--pcap", "FILE", "listen: also write the frames to this capture file\n(pcap, link type 147: Wireshark's mbrtu)",
     "a file name such as bus.pcap",
     [](Options& o, const std::string& v) {
         o.pcap = v;
         return !v.empty();
     }},
    {"--json", nullptr, "write JSON lines: one object per reading or event", nullptr,
     [](Options& o, const std::string&) {
         o.format = Format::Json;
         return true;
     }},
    {"--csv", nullptr, "write temperatures as the trend's CSV log\n(read temps, watch); listen: the frames as CSV",
     nullptr,
     [](Options& o, const std::string&) {
         o.format = Format::Csv;
         return true;
     }},
    {"--settle", nullptr, "take a reply after the console window's settle\ntime instead of as soon as it is complete",
     nullptr, [](Options& o, const std::string&) { return o.settle = true; }},
    {"--restart", nullptr, "apply: restart the module at the end, so that its new\nsettings become its own", nullptr,
     [](Options& o, const std::string&) { return o.restartAfter = true; }},
    {"--report", "FILE", "commission: add each module's row to this CSV file", "a file name",
     [](Options& o, const std::string& v) {
         o.report = v;
         return !v.empty();
     }},
    {"--repeat", nullptr, "commission: module after module until interrupted", nullptr,
     [](Options& o, const std::string&) { return o.repeat = true; }},
    {"--reference", "T1,T2,T3,T4",
     "calibrate: the reference thermometer's reading per\nchannel, in degrees with at most one decimal; an empty\n"
     "field leaves the channel out (,25.3,,)",
     "four readings in degrees with at most one decimal, comma-separated; an empty field leaves that channel "
     "out, at least one given: 25.0,,-20.0,",
     [](Options& o, const std::string& v) { return kv27::ReadReferences(v, o.references); }},
    {"--points", "T,T,...",
     "calibrate: visit these temperatures (up to 7, in\n"
     "degrees): at each visit the tool writes a line\n"
     "'point N/M: ...' on standard error and reads the\n"
     "references T1,T2,T3,T4 as one line from standard\n"
     "input; as found at every point, then the adjustment,\n"
     "then as left",
     "one to seven temperatures in degrees with at most one decimal, comma-separated, each once: 0,50,100",
     [](Options& o, const std::string& v) {
         o.points.clear();
         for (const std::string& piece : SplitCommas(v)) {
             const auto t = kv27::ReadReference(piece);
             if (!t || std::find(o.points.begin(), o.points.end(), *t) != o.points.end()) return false;
             o.points.push_back(*t);
         }
         return o.points.size() <= kMaxPoints;
     }},
    {"--as-left", "WHERE",
     "calibrate --points: 'every' point (the default) or\n"
     "only the 'adjustment' point (the middle of the list)",
     "every or adjustment",
     [](Options& o, const std::string& v) {
         o.asLeftEveryPoint = v == "every";
         return v == "every" || v == "adjustment";
     }},
    {"--certificate", "FILE",
     "calibrate: write the certificate to this PDF file,\nand its CSV row beside it (FILE.csv)",
     "a file name such as cert.pdf",
     [](Options& o, const std::string& v) {
         o.certificate = v;
         return !v.empty();
     }},
    {"--technician", "NAME", "calibrate: the certificate's technician instead of\nthe one the console remembers",
     "a name", Text<&Options::technician>},
    {"--instrument", "TEXT", "calibrate: the certificate's reference instrument", "a text", Text<&Options::instrument>},
    {"--instrument-certificate", "TEXT", "calibrate: the reference instrument's certificate\nnumber", "a text",
     Text<&Options::instrumentCertificate>},
    {"--ambient", "TEXT", "calibrate: the certificate's ambient conditions\n(\"23.5 C, 45 %RH\")", "a text",
     Text<&Options::ambient>},
    {"--operator", "NAME", "who does it, as the records keep it (default: the\nlogin name)", "a name",
     [](Options& o, const std::string& v) {
         o.operatorName = v;
         return !v.empty();
     }},
    {"--serial", "S", "the module's serial number, kept in its record;\nhistory: only that module's records",
     "a serial number",
     [](Options& o, const std::string& v) {
         o.serial = v;
         return !v.empty();
     }},
    {"--ask-serial", nullptr,
     "commission: ask each module's serial number before it\nis written, one line from standard input (a\n"
     "barcode scanner types it)",
     nullptr, [](Options& o, const std::string&) { return o.askSerial = true; }},
    {"--require-serial", nullptr, "refuse to write a module without its serial number", nullptr,
     [](Options& o, const std::string&) { return o.requireSerial = true; }},
    {"--records", "URL",
     "copy the records to this plant database instead of\n[Records] Database: postgresql://user@host/db?\n"
     "sslmode=verify-full (a password from ~/.pgpass or\nPGPASSWORD, never in the URL)",
     "a postgresql:// URL",
     [](Options& o, const std::string& v) {
         o.records = v;
         return !v.empty();
     }},
    {"--id", "N", "history: only the records of the module with this ID", "a module ID, 0 to 65535",
     [](Options& o, const std::string& v) {
         o.historyId = InRange(v, 0, UINT16_MAX);
         return o.historyId.has_value();
     }},
    {"--kind", "K", "history: only commission, apply, set, calibration,\nrestart or reset records",
     "commission, apply, set, calibration, restart or reset",
     [](Options& o, const std::string& v) {
         o.kind = Lower(v);
         return IndexOf(v, {"commission", "apply", "set", "calibration", "restart", "reset"}).has_value();
     }},
    {"--since", "DATE", "history: from this date (2026-12-01, a local day) or\ntime (2026-12-01T08:00)",
     "a date such as 2026-12-01 or a time such as 2026-12-01T08:00",
     [](Options& o, const std::string& v) {
         o.since = v;
         return !v.empty();
     }},
    {"--until", "DATE", "history: up to the end of this date, or this time",
     "a date such as 2026-12-31 or a time such as 2026-12-31T18:00",
     [](Options& o, const std::string& v) {
         o.until = v;
         return !v.empty();
     }},
    {"--pending", nullptr, "history: how many records wait for the plant database", nullptr,
     [](Options& o, const std::string&) { return o.pending = true; }},
    {"--strict", nullptr, "watch: end at the first reading that fails", nullptr,
     [](Options& o, const std::string&) { return o.strict = true; }},
    {"--stats", nullptr, "write the line's statistics at the end", nullptr,
     [](Options& o, const std::string&) { return o.stats = true; }},
    {"--help", nullptr, "show this text and exit", nullptr,
     [](Options& o, const std::string&) { return o.help = true; }},
    {"--version", nullptr, "show the version and exit", nullptr,
     [](Options& o, const std::string&) { return o.version = true; }},
};

const OptionRow* FindOption(const std::string& name) {
    for (const auto& row : kOptions)
        if (name == row.name) return &row;
    return nullptr;
}

using Words = std::vector<std::string>;

// In the order of Command.
constexpr std::array<std::string_view, 15> kCommandNames = {
    "ports", "read",  "set",        "restart",   "reset",  "detect",  "scan",       "watch",
    "save",  "apply", "commission", "calibrate", "listen", "history", "certificate"};

bool Fail(std::string& error, std::string text) {
    error = std::move(text);
    return false;
}

bool ParseRead(const Words& w, Options& o, std::string& error) {
    static const char* kAllowed = "read takes one of: temps, offsets, settings, id, all";
    if (w.size() != 2) return Fail(error, kAllowed);
    const auto i = IndexOf(w[1], {"temps", "offsets", "settings", "id", "all"});
    if (!i) return Fail(error, kAllowed);
    o.read = static_cast<ReadWhat>(*i);
    return true;
}

bool ParseSet(const Words& w, Options& o, std::string& error) {
    static const char* kAllowed =
        "set takes one of: address N, baud RATE, parity none|odd|even, stop 1|2, offset CH V, offsets A,B,C,D";
    if (w.size() < 3) return Fail(error, kAllowed);
    const std::string what = Lower(w[1]);
    Setting& s = o.set;
    if (what == "offset") {
        if (w.size() != 4)
            return Fail(error, "set offset takes a channel (1 to 4) and a value in degrees: offset 2 -0.5");
        const auto channel = InRange(w[2], 1, kv27::kChannelCount);
        if (!channel) return Fail(error, "set offset: the channel is 1, 2, 3 or 4");
        std::string why;
        const auto tenths = Offset(w[3], why);
        if (!tenths) return Fail(error, "set offset: " + why);
        s.what = SetWhat::Offset;
        s.channel = *channel;
        s.value = kv27::ToRegister(*tenths);
        return true;
    }
    if (w.size() != 3) return Fail(error, kAllowed);
    const std::string& v = w[2];
    if (what == "address") {
        const auto a = kv27::ReadStation(v, kv27::StationUse::Module, kv27::StationText::Whole);
        if (!a) return Fail(error, "set address: a new station address is 1 to 247");
        s.what = SetWhat::Address;
        s.value = static_cast<std::uint16_t>(*a);
    } else if (what == "baud") {
        const auto r = Rate(v);
        if (!r)
            return Fail(error, "set baud: one of " + RateList() +
                                   " (43000 cannot be set: the module has it, but no PC port runs it; once written, "
                                   "the module could not be reached)");
        s.what = SetWhat::Baud;
        s.value = *kv27::BaudRatePosition(*r);
    } else if (what == "parity") {
        const auto p = IndexOf(v, {"none", "odd", "even"});
        if (!p) return Fail(error, "set parity: none, odd or even");
        s.what = SetWhat::Parity;
        s.value = static_cast<std::uint16_t>(*p);
    } else if (what == "stop") {
        const auto p = IndexOf(v, {"1", "1.5", "2"});
        const auto q = p ? p : IndexOf(v, {"1.0", "1.5", "2.0"});
        if (q == kv27::kUnsupportedStopBits)
            return Fail(error,
                        "set stop: 1 or 2 (the module has 1.5, but no PC port runs it: once written, the module "
                        "could not be reached)");
        if (!q) return Fail(error, "set stop: 1 or 2");
        s.what = SetWhat::Stop;
        s.value = static_cast<std::uint16_t>(*q);
    } else if (what == "offsets") {
        const Words parts = SplitCommas(v);
        if (parts.size() != static_cast<std::size_t>(kv27::kChannelCount))
            return Fail(error, "set offsets: four values in degrees, comma-separated: 0.5,-0.3,0,1.2");
        for (std::size_t i = 0; i < parts.size(); ++i) {
            std::string why;
            const auto tenths = Offset(parts[i], why);
            if (!tenths) return Fail(error, "set offsets: CH" + std::to_string(i + 1) + ": " + why);
            s.offsets[i] = *tenths;
        }
        s.what = SetWhat::Offsets;
    } else {
        return Fail(error, kAllowed);
    }
    return true;
}

bool ParseScan(const Words& w, Options& o, std::string& error) {
    static const char* kAllowed = "scan takes an optional range FROM-TO of stations within 1-247: scan 1-20";
    if (w.size() == 1) return true;
    if (w.size() != 2) return Fail(error, kAllowed);
    const auto dash = w[1].find('-');
    if (dash == std::string::npos) return Fail(error, kAllowed);
    const auto station = [](const std::string& t) {
        return kv27::ReadStation(t, kv27::StationUse::Module, kv27::StationText::Whole);
    };
    const auto from = station(w[1].substr(0, dash));
    const auto to = station(w[1].substr(dash + 1));
    if (!from || !to || *from > *to) return Fail(error, kAllowed);
    o.scanFirst = *from;
    o.scanLast = *to;
    return true;
}

bool ParseCommand(const Words& w, Options& o, std::string& error) {
    static const char* kCommands =
        "commands: ports, read, set, restart, reset, detect, scan, watch, save, apply, commission, calibrate, "
        "listen, history, certificate (see --help)";
    if (w.empty()) return Fail(error, "no command given; " + std::string(kCommands));
    const auto i = std::find(kCommandNames.begin(), kCommandNames.end(), Lower(w[0]));
    if (i == kCommandNames.end()) return Fail(error, "unknown command '" + w[0] + "'; " + kCommands);
    o.command = static_cast<Command>(i - kCommandNames.begin());
    switch (o.command) {
        case Command::Read: return ParseRead(w, o, error);
        case Command::Set: return ParseSet(w, o, error);
        case Command::Scan: return ParseScan(w, o, error);
        case Command::Save:
        case Command::Apply:
        case Command::Commission:
            if (w.size() != 2 || w[1].empty()) return Fail(error, w[0] + " takes one profile file: " + w[0] + " FILE");
            o.file = w[1];
            return true;
        case Command::Certificate:
            if (w.size() != 3 || Lower(w[1]) != "verify" || w[2].empty())
                return Fail(error, "certificate takes: verify FILE.pdf");
            o.file = w[2];
            return true;
        default:
            if (w.size() != 1) return Fail(error, w[0] + " takes no arguments");
            return true;
    }
}

// --station by the command's rule: a module answers at 1 to 247, 0 reaches
// every module at once (their answers would collide), and a command that
// finds its modules itself takes none.
bool CheckStation(const Options& o, std::string& error) {
    const std::string name(kCommandNames[static_cast<std::size_t>(o.command)]);
    if (o.stations.size() > 1 && o.command != Command::Watch)
        return Fail(error, "--station: only watch takes several stations; " + name + " takes one");
    switch (o.command) {
        case Command::History:
            // A filter here: the records of what was done at that station.
            if (!o.stationGiven || (o.station >= kv27::kBroadcastAddress && o.station <= kv27::kLastStation))
                return true;
            return Fail(error, "--station: history takes a station from 0 to 247");
        case Command::Ports:
        case Command::Detect:
        case Command::Scan:
        case Command::Commission:
        case Command::Certificate:
            if (!o.stationGiven) return true;
            return Fail(error, "--station: " + name +
                                   (o.command == Command::Scan ? " asks a range of stations instead: scan 7-7"
                                                               : " finds its module itself and takes no station"));
        case Command::Restart:
        case Command::Reset:
            if (kv27::StationAllowed(o.station, kv27::StationUse::Any)) return true;
            return Fail(error, "--station: " + name + " takes a station from 1 to 247, or 0 for every module at once");
        case Command::Calibrate:
            // A broadcast would write every module with offsets worked out for one of them.
            if (kv27::StationAllowed(o.station, kv27::StationUse::Module)) return true;
            return Fail(error, "--station: calibrate takes one module, at a station from 1 to 247");
        default:
            if (kv27::StationAllowed(o.station, kv27::StationUse::Module)) return true;
            return Fail(error, "--station: " + name + " takes a station from 1 to 247" +
                                   (o.station == kv27::kBroadcastAddress
                                        ? " (0 reaches every module at once: only restart and reset take it)"
                                        : ""));
    }
}

// The records' options by command: who and which module for the commands
// that write a module, the filters for history.
bool CheckRecords(const Options& o, std::string& error) {
    const bool history = o.command == Command::History;
    if (!history && (o.historyId || !o.kind.empty() || !o.since.empty() || !o.until.empty() || o.pending))
        return Fail(error, "--id, --kind, --since, --until, --pending: only for history");
    if (history && (o.askSerial || o.requireSerial || !o.operatorName.empty()))
        return Fail(error, "--operator, --ask-serial, --require-serial: for the commands that write a module");
    if (history && o.pending &&
        (o.format == Format::Csv || !o.serial.empty() || o.historyId || o.stationGiven || !o.kind.empty() ||
         !o.since.empty() || !o.until.empty()))
        return Fail(error, "history --pending counts every record that waits: it takes no filter, and --json only");
    if (history) return true;
    if (o.command == Command::Certificate) {
        if (!o.serial.empty() || !o.operatorName.empty() || o.askSerial || o.requireSerial)
            return Fail(error, "certificate verify: the certificate names its module; only --records goes with it");
        return true;
    }
    const bool recorded = IsRecorded(o.command);
    if (!recorded &&
        (!o.serial.empty() || o.askSerial || o.requireSerial || !o.operatorName.empty() || !o.records.empty()))
        return Fail(error,
                    "--serial, --ask-serial, --require-serial, --operator, --records: only for set, apply, restart, "
                    "reset, commission, calibrate and history");
    if (o.askSerial && o.command != Command::Commission) return Fail(error, "--ask-serial: only for commission");
    if (o.askSerial && !o.serial.empty()) return Fail(error, "--serial and --ask-serial: choose one");
    if (o.command == Command::Commission && o.repeat && !o.serial.empty())
        return Fail(error, "--serial names one module: commission --repeat asks each one's with --ask-serial");
    if (o.requireSerial && o.serial.empty() && !o.askSerial)
        return Fail(error, o.command == Command::Commission
                               ? "--require-serial: give the module's serial number with --serial, or --ask-serial"
                               : "--require-serial: give the module's serial number with --serial");
    return true;
}

// What no single value shows: a combination that makes no sense.
bool CheckTogether(const Options& o, std::string& error) {
    if (!CheckRecords(o, error)) return false;
    const bool needsPort = o.command != Command::Ports && o.command != Command::Detect &&
                           o.command != Command::History && o.command != Command::Certificate;
    if (needsPort && o.port.empty())
        return Fail(error, "--port is needed: a COM name (see 'kv27-ctl ports') or a device path");
    if (!CheckStation(o, error)) return false;
    const bool temperatures = o.command == Command::Watch || (o.command == Command::Read && o.read == ReadWhat::Temps);
    if (o.format == Format::Csv && !temperatures && o.command != Command::Listen && o.command != Command::History)
        return Fail(error, "--csv: only for 'read temps', 'watch', 'listen' and 'history'");
    if (o.command != Command::Listen && (o.listenMs || !o.pcap.empty()))
        return Fail(error, "--seconds, --pcap: only for listen");
    const bool referenced = std::any_of(o.references.begin(), o.references.end(), [](const auto& r) { return r; });
    if (o.command != Command::Calibrate) {
        if (referenced || !o.certificate.empty() || o.technician || o.instrument || o.instrumentCertificate ||
            o.ambient || !o.points.empty() || !o.asLeftEveryPoint)
            return Fail(error,
                        "--reference, --points, --as-left, --certificate, --technician, --instrument, "
                        "--instrument-certificate, --ambient: only for calibrate");
        return true;
    }
    if (!o.points.empty() && referenced)
        return Fail(error, "--points and --reference: the references of each point come from standard input");
    if (o.points.empty() && !o.asLeftEveryPoint) return Fail(error, "--as-left: only with --points");
    if (!referenced && o.points.empty())
        return Fail(error,
                    "calibrate needs --reference T1,T2,T3,T4: the reference's reading per channel in degrees, an "
                    "empty field leaving that channel out (,25.3,,)");
    if (o.intervalMs < kShortestCalibrationPollMs || o.intervalMs > kLongestCalibrationPollMs)
        return Fail(error, "--interval: calibrate reads the temperatures from 100 to 10000 milliseconds apart");
    return true;
}

}  // namespace

bool IsRecorded(Command command) {
    switch (command) {
        case Command::Set:
        case Command::Apply:
        case Command::Restart:
        case Command::Reset:
        case Command::Commission:
        case Command::Calibrate: return true;
        default: return false;
    }
}

std::optional<Options> ParseCommandLine(const std::vector<std::string>& args, std::string& error) {
    Options o;
    Words words;
    bool json = false, csv = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        if (name.rfind("--", 0) != 0 || name == "--") {
            words.push_back(name);
            continue;
        }
        std::optional<std::string> value;
        if (const auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        const OptionRow* row = FindOption(name);
        if (!row) {
            error = "unknown option " + name + " (see --help)";
            return std::nullopt;
        }
        if (row->valueName && !value) {
            if (i + 1 >= args.size()) {
                error = name + " needs a value: " + (row->allowed ? row->allowed : "one of " + RateList());
                return std::nullopt;
            }
            value = args[++i];
        }
        if (!row->valueName && value) {
            error = name + " takes no value";
            return std::nullopt;
        }
        if (!row->apply(o, value.value_or(std::string()))) {
            error = name + ": " + (row->allowed ? row->allowed : "one of " + RateList() + " (43000 cannot be used)");
            return std::nullopt;
        }
        json |= name == "--json";
        csv |= name == "--csv";
    }
    if (o.help || o.version) return o;
    if (json && csv) {
        error = "--json and --csv: choose one";
        return std::nullopt;
    }
    if (!ParseCommand(words, o, error) || !CheckTogether(o, error)) return std::nullopt;
    return o;
}

std::string HelpText() {
    std::string text =
        "Usage: kv27-ctl [OPTION]... COMMAND [ARGUMENT]...\n"
        "Reads and sets a KV27-N temperature module from the command line, through the\n"
        "same line as the console (its COM numbers, its station rules, its checks of\n"
        "every reply). A reply is taken as soon as it is complete.\n"
        "\n"
        "Commands:\n"
        "  ports                 list the COM numbers and the devices they stand for\n"
        "  read WHAT             read temps, offsets, settings (address, rate, parity,\n"
        "                        stop bits), id, or all of them\n"
        "  set WHAT VALUE        set address N (1 to 247), baud RATE, parity\n"
        "                        none|odd|even, stop 1|2, offset CH V or offsets\n"
        "                        A,B,C,D (degrees with at most one decimal); the\n"
        "                        value is read back\n"
        "  restart               restart the module\n"
        "  reset                 reset the module's address, rate, parity and stop\n"
        "                        bits (within 2 s of its power-up)\n"
        "  detect                try the ports and every rate until a module answers\n"
        "  scan [FROM-TO]        list the stations that answer (default 1-247)\n"
        "  watch                 read the temperatures every --interval, written as\n"
        "                        they come; --station 1,7,42 reads each in turn\n"
        "  save FILE             read the module's configuration into a profile\n"
        "  apply FILE            write a profile to the module (offsets, parity, stop\n"
        "                        bits, rate, station), read everything back and compare\n"
        "  commission FILE       end of line: wait for a module (factory settings\n"
        "                        first), apply the profile, restart, find it again,\n"
        "                        verify, write a report row, wait until it is removed\n"
        "  calibrate             trim the offsets against a reference thermometer\n"
        "                        (--reference): wait until the chosen channels are\n"
        "                        stable, work out the offsets, write them in one write,\n"
        "                        read back, wait again, print as found and as left;\n"
        "                        with --certificate also the PDF and its CSV row. The\n"
        "                        rules (window, spread, tolerance) and the\n"
        "                        certificate's texts are the console's [Calibration]\n"
        "                        With --points 0,50,100 it visits each temperature:\n"
        "                        as found everywhere, then the adjustment (none\n"
        "                        while every error is within the adjustment limit;\n"
        "                        'repair' when the errors spread over the points by\n"
        "                        more than the tolerance), then as left\n"
        "  listen                hear another master's traffic on the line without\n"
        "                        sending anything: every frame as it comes (time,\n"
        "                        station, function, direction, turnaround, status,\n"
        "                        the module's words, hex), per station counts and\n"
        "                        turnaround at the end; --count, --seconds, --pcap\n"
        "  certificate verify FILE\n"
        "                        whether a certificate's PDF still holds the data its\n"
        "                        record was sealed with: its SHA-256 recomputed and\n"
        "                        compared with the record of its number (exit 0), or\n"
        "                        not (exit 7)\n"
        "  history               the records of what was done to modules, newest\n"
        "                        first: from the plant database when one is set,\n"
        "                        else from this PC's file; --serial, --id,\n"
        "                        --station, --kind, --since, --until narrow them\n"
        "\n"
        "Every set, apply, restart, reset, commission (each module) and calibrate\n"
        "leaves a record: the time, this PC, the operator, the module's serial\n"
        "number and ID, its settings and values before and after, the result. It\n"
        "goes into ~/.local/share/kv27-console/records.sqlite ([Records] File)\n"
        "first: a command that cannot write it does nothing. With a plant database\n"
        "([Records] Database or --records) each record is copied there; while the\n"
        "server cannot be reached they wait in the file and go at the next start,\n"
        "30 s after, or at the end.\n"
        "\n"
        "Options:\n";
    for (const auto& row : kOptions) {
        std::string head = std::string("  ") + row.name;
        if (row.valueName) head += std::string(" ") + row.valueName;
        std::string help = row.help;
        std::string indent(24, ' ');
        for (auto p = help.find('\n'); p != std::string::npos; p = help.find('\n', p + 1 + indent.size()))
            help.replace(p, 1, "\n" + indent);
        if (head.size() >= indent.size())
            head += "\n" + indent;
        else
            head.resize(indent.size(), ' ');
        text += head + help + "\n";
    }
    text +=
        "\n"
        "Exit status:\n"
        "  0                     done (a watch that lost some readings counts them;\n"
        "                        Ctrl+C or SIGTERM ends watch with 0, and commission\n"
        "                        with the worst status of its modules)\n"
        "  1                     another failure (a file that cannot be written, any\n"
        "                        other command interrupted; a calibration refused\n"
        "                        because an offset would leave -12.8..12.7: nothing\n"
        "                        written)\n"
        "  2                     a bad command, option or value, or a bad profile\n"
        "  3                     the port did not open\n"
        "  4                     the module did not answer\n"
        "  5                     the module refused the request (exception reply)\n"
        "  6                     a reply with a bad CRC, or one that answers something\n"
        "                        else (detect: several modules' answers collided)\n"
        "  7                     a value written does not read back, or a calibrated\n"
        "                        channel is outside its tolerance (or wants repair);\n"
        "                        a certificate that does not match its record\n"
        "  8                     the line was lost (the device went away)\n"
        "\n"
        "Temperatures in error read as null (JSON) or empty (CSV). Errors go to\n"
        "standard error, one line each. The COM numbers are the console's: [Ports]\n"
        "of ~/.config/kv27-console/kv27-console.ini first, then the system's serial\n"
        "devices.\n";
    return text;
}

std::string VersionText() {
    return std::string("kv27-ctl ") + KV27_VERSION +
           "\n"
           "Copyright (c) 2026 KV27 console developers\n"
           "Released under the MIT licence.\n";
}

}  // namespace ctl
