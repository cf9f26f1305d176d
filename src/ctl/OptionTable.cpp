/*
 * Holds the command line's option table. Each row has the option's name, the placeholder for its
 * value (none for a flag), its help text, the text telling what value is wanted, and a setter that
 * parses the value into Options and returns whether it was accepted. OptionRows hands the table
 * out, and FindOption looks an option up by its exact name. Setters check only the value itself.
 * Many setters store the value before judging it, so a refused value may still be in Options.
 */
#include "OptionTable.h"

#include "TextValues.h"
#include "net/RoundTrip.h"
#include "protocol/Reference.h"
#include "protocol/RegisterMap.h"
#include "protocol/Station.h"
#include "protocol/StationList.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace ctl {
namespace {

using namespace text;

// The top of --timeout: 60 seconds.
constexpr int kLongestTimeoutMs = 60'000;
// One day in milliseconds, 86,400,000: the top of --interval and of --seconds, and small enough
// for an int.
constexpr long long kLongestIntervalMs = 24LL * 3600 * 1000;

// The most temperatures --points takes.
constexpr std::size_t kMaxPoints = 7;

// A free text for the certificate, taken as it is (an empty one too).
template <std::optional<std::string> Options::*Field>
bool Text(Options& o, const std::string& value) {
    o.*Field = value;
    return true;
}

const OptionRow kOptions[] = {
    {"--port", "PORT",
     "the module's port: a COM name of the console's map\n(COM3; see 'ports'), a device path (/dev/ttyUSB0)\n"
     "or a network line: rtu+tcp://HOST:PORT (a device\nserver), tcp://HOST[:PORT] (a Modbus TCP gateway,\n"
     "port 502) or rfc2217://HOST:PORT (a device server\nthat lets the PC set its line)",
     "a COM name such as COM3, a device path or a network line such as rtu+tcp://10.0.0.5:4001",
     [](Options& o, const std::string& v) {
         // The port is stored even when empty, but an empty port is refused.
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
         // The stored parity is the word's position in the list: none 0, odd 1, even 2.
         const auto p = IndexOf(v, {"none", "odd", "even"});
         if (p) o.parity = *p;
         return p.has_value();
     }},
    {"--stop", "N", "the PC's stop bits: 1 (default) or 2", "1 or 2",
     [](Options& o, const std::string& v) {
         // Stop bits are stored as a position too: "1" gives 0 and "2" gives 1, not the count of
         // bits.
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
         // The list is cleared first, so a later --station with one address replaces an earlier
         // list.
         o.stations.clear();
         // One station: its range is the command's, checked once the command is known.
         if (const auto s = kv27::WholeNumber(v); s && *s >= INT_MIN && *s <= INT_MAX) {
             o.station = static_cast<int>(*s);
             // The assignment sets the flag and returns true.
             return o.stationGiven = true;
         }
         // Else a list for watch ("1,7,42", "1-8"); anything else is no station.
         if (v.find_first_of(",-") == std::string::npos) return false;
         const kv27::StationListParse list = kv27::ParseStationList(v);
         if (list.error != kv27::StationListError::None) return false;
         o.stations.assign(list.stations.begin(), list.stations.end());
         // The first station of the list also stands as the single station.
         o.station = o.stations.front();
         return o.stationGiven = true;
     }},
    {"--timeout", "MS", "how long the module may take to begin an answer,\n1 to 60000 milliseconds (default 500)",
     "a number of milliseconds from 1 to 60000",
     [](Options& o, const std::string& v) {
         // The bounds are those of the help text, 1 to 60000.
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
         // The value is checked against a day before it is narrowed to int, so a huge number is
         // refused instead of wrapping.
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
         // Zero and negative counts are refused.
         if (!n || *n < 1) return false;
         o.count = *n;
         return true;
     }},
    {"--seconds", "S", "listen: stop after S seconds (default: until\ninterrupted)",
     "a number of seconds above 0, up to 86400",
     [](Options& o, const std::string& v) {
         const auto s = Decimal(v);
         // `!(*s > 0)` also refuses a NaN, which `*s <= 0` would let through. A value of 1.5 gives
         // 1500 ms; 0.0004 rounds to 0 and is raised to 1 ms, so a positive time never becomes
         // zero.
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
         // Whichever of --json and --csv comes last wins.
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
         // The list is cleared first, then each piece is read as a temperature; a repeat is
         // refused, as in "0,50,50" at its second 50, and more than seven temperatures are refused
         // once all are read.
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
         // Any word but "every" clears the flag before the check; "adjustment" clears it too, and
         // anything else is refused.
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
         // A bad value leaves historyId empty, which is what makes the setter return false.
         o.historyId = InRange(v, 0, UINT16_MAX);
         return o.historyId.has_value();
     }},
    {"--kind", "K", "history: only commission, apply, set, calibration,\nrestart or reset records",
     "commission, apply, set, calibration, restart or reset",
     [](Options& o, const std::string& v) {
         // The kind is stored lowercased, and the history command turns it into a record kind with
         // KindFromName.
         o.kind = Lower(v);
         return IndexOf(v, {"commission", "apply", "set", "calibration", "restart", "reset"}).has_value();
     }},
    {"--since", "DATE", "history: from this date (2026-12-01, a local day) or\ntime (2026-12-01T08:00)",
     "a date such as 2026-12-01 or a time such as 2026-12-01T08:00",
     [](Options& o, const std::string& v) {
         // The text is kept as typed; the history command parses it and reports a bad one there as
         // a usage error.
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

}  // namespace

// The span views the static table, so it stays valid for the whole run.
std::span<const OptionRow> OptionRows() { return kOptions; }

// A linear search comparing the whole name; an unknown or shortened name gives nullptr.
const OptionRow* FindOption(const std::string& name) {
    for (const auto& row : OptionRows())
        if (name == row.name) return &row;
    return nullptr;
}

}  // namespace ctl
