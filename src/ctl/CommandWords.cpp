/*
 * Turns the command words into the command and its arguments, then checks the options against the
 * command once all are known. ParseCommand finds the command by its typed name and hands the words
 * to a per-command parser (read, set, scan) or checks their count itself. Each parser writes only
 * its own fields of Options. CheckTogether runs after the whole command line is parsed and checks
 * the records options, the port, the station, the output format and the calibration options, in
 * that order, stopping at the first refusal. Every refusal goes through Fail, which leaves one
 * line in error.
 */
#include "CommandWords.h"

#include "TextValues.h"
#include "protocol/RegisterMap.h"
#include "protocol/Station.h"

#include <algorithm>

namespace ctl {
namespace {

using namespace text;

// These bounds hold calibrate's reading interval (--interval). No other command is checked against
// them.
constexpr int kShortestCalibrationPollMs = 100;
constexpr int kLongestCalibrationPollMs = 10'000;

using Words = std::vector<std::string>;

// Fail returns false, so a check can refuse in one statement: return Fail(error, ...).
bool Fail(std::string& error, std::string text) {
    error = std::move(text);
    return false;
}

// The stations a module answers at, as the station rule has them: "1 to 247".
std::string ModuleStations(const char* between = " to ") {
    // scan passes "-" so that its message shows the range in its own FROM-TO form.
    return std::to_string(kv27::kFirstStation) + between + std::to_string(kv27::kLastStation);
}

// The words are the command and exactly one more. The position found in the list is the ReadWhat
// value, so the list must stay in the enum's order, with temps at 0 and all at 4.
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
    // WHAT is matched lowercased, so "Offset" and "OFFSET" work as well.
    const std::string what = Lower(w[1]);
    Setting& s = o.set;
    // offset is handled first because it alone takes two values, four words in all. Every other
    // WHAT takes one value.
    if (what == "offset") {
        if (w.size() != 4)
            return Fail(error, "set offset takes a channel (1 to 4) and a value in degrees: offset 2 -0.5");
        // The channel stays 1-based, from 1 to the channel count.
        const auto channel = InRange(w[2], 1, kv27::kChannelCount);
        if (!channel) return Fail(error, "set offset: the channel is 1, 2, 3 or 4");
        std::string why;
        // Offset turns degrees into tenths and gives its reason in why when the text is refused.
        // The tenths are stored as the register's word.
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
        // A new address must be a module's own station, written as a whole number.
        const auto a = kv27::ReadStation(v, kv27::StationUse::Module, kv27::StationText::Whole);
        if (!a) return Fail(error, "set address: a new station address is " + ModuleStations());
        s.what = SetWhat::Address;
        s.value = static_cast<std::uint16_t>(*a);
    } else if (what == "baud") {
        // Rate refuses what the PC cannot run, 43000 among them. The register takes the rate's
        // position in the module's list, and the dereference takes for granted that every rate
        // Rate accepts has one.
        const auto r = Rate(v);
        if (!r)
            return Fail(error, "set baud: one of " + RateList() +
                                   " (43000 cannot be set: the module has it, but no PC port runs it; once written, "
                                   "the module could not be reached)");
        s.what = SetWhat::Baud;
        s.value = *kv27::BaudRatePosition(*r);
    } else if (what == "parity") {
        // The position is the register value: none 0, odd 1, even 2.
        const auto p = IndexOf(v, {"none", "odd", "even"});
        if (!p) return Fail(error, "set parity: none, odd or even");
        s.what = SetWhat::Parity;
        s.value = static_cast<std::uint16_t>(*p);
    } else if (what == "stop") {
        // The positions follow the list 1, 1.5, 2. "1.0" and "2.0" are tried only when the short
        // forms did not match. The position the register map marks as unsupported gets its own
        // reason before the generic one.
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
        // Exactly four comma-separated values are needed, one per channel in order, and a bad one
        // is named by its channel, CH1 to CH4. They go to offsets, and value is left untouched.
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
    static const std::string kAllowed =
        "scan takes an optional range FROM-TO of stations within " + ModuleStations("-") + ": scan 1-20";
    // Without a range, scan keeps the defaults of Options, the whole module range.
    if (w.size() == 1) return true;
    if (w.size() != 2) return Fail(error, kAllowed);
    // The range splits at the first dash, so "-5-10" leaves an empty FROM and is refused. "7-7"
    // scans one station, since FROM may equal TO.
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

}  // namespace

// The command name is matched lowercased against CommandNames, and its position is its Command.
// The remaining words must then fit that command.
bool ParseCommand(const Words& w, Options& o, std::string& error) {
    static const char* kCommands =
        "commands: ports, read, set, restart, reset, detect, scan, watch, save, apply, commission, calibrate, "
        "listen, history, certificate (see --help)";
    if (w.empty()) return Fail(error, "no command given; " + std::string(kCommands));
    const auto i = std::find(CommandNames().begin(), CommandNames().end(), Lower(w[0]));
    if (i == CommandNames().end()) return Fail(error, "unknown command '" + w[0] + "'; " + kCommands);
    o.command = static_cast<Command>(i - CommandNames().begin());
    switch (o.command) {
        case Command::Read: return ParseRead(w, o, error);
        case Command::Set: return ParseSet(w, o, error);
        case Command::Scan: return ParseScan(w, o, error);
        // These take exactly one non-empty word, the profile path, kept as typed.
        case Command::Save:
        case Command::Apply:
        case Command::Commission:
            if (w.size() != 2 || w[1].empty()) return Fail(error, w[0] + " takes one profile file: " + w[0] + " FILE");
            o.file = w[1];
            return true;
        case Command::Certificate:
            // verify, in any case, is the only certificate action, and the PDF path must follow
            // it.
            if (w.size() != 3 || Lower(w[1]) != "verify" || w[2].empty())
                return Fail(error, "certificate takes: verify FILE.pdf");
            o.file = w[2];
            return true;
        // ports, restart, reset, detect, watch, calibrate, listen and history take no words:
        // everything they need comes from options.
        default:
            if (w.size() != 1) return Fail(error, w[0] + " takes no arguments");
            return true;
    }
}

namespace {

// --station by the command's rule: a module answers at 1 to 247, 0 reaches
// every module at once (their answers would collide), and a command that
// finds its modules itself takes none.
bool CheckStation(const Options& o, std::string& error) {
    const std::string name(CommandName(o.command));
    // stations holds a list only when more than one station was given. A single --station stays in
    // station and passes here for every command.
    if (o.stations.size() > 1 && o.command != Command::Watch)
        return Fail(error, "--station: only watch takes several stations; " + name + " takes one");
    switch (o.command) {
        // 0 is accepted here because restart and reset, both recorded commands, may be sent to 0.
        case Command::History:
            // A filter here: the records of what was done at that station.
            if (!o.stationGiven || (o.station >= kv27::kBroadcastAddress && o.station <= kv27::kLastStation))
                return true;
            return Fail(error, "--station: history takes a station from " + std::to_string(kv27::kBroadcastAddress) +
                                   " to " + std::to_string(kv27::kLastStation));
        case Command::Ports:
        case Command::Detect:
        case Command::Scan:
        case Command::Commission:
        case Command::Certificate:
            if (!o.stationGiven) return true;
            return Fail(error, "--station: " + name +
                                   (o.command == Command::Scan ? " asks a range of stations instead: scan 7-7"
                                                               : " finds its module itself and takes no station"));
        // This is the only place where station 0, every module at once, is accepted.
        case Command::Restart:
        case Command::Reset:
            if (kv27::StationAllowed(o.station, kv27::StationUse::Any)) return true;
            return Fail(error, "--station: " + name + " takes a station from " + ModuleStations() +
                                   ", or 0 for every module at once");
        case Command::Calibrate:
            // A broadcast would write every module with offsets worked out for one of them.
            if (kv27::StationAllowed(o.station, kv27::StationUse::Module)) return true;
            return Fail(error, "--station: calibrate takes one module, at a station from " + ModuleStations());
        // Every other command needs a module station. station keeps its default of 1 when
        // --station is not given, and that passes.
        default:
            if (kv27::StationAllowed(o.station, kv27::StationUse::Module)) return true;
            return Fail(error, "--station: " + name + " takes a station from " + ModuleStations() +
                                   (o.station == kv27::kBroadcastAddress
                                        ? " (0 reaches every module at once: only restart and reset take it)"
                                        : ""));
    }
}

// The records' options by command: who and which module for the commands
// that write a module, the filters for history.
bool CheckRecords(const Options& o, std::string& error) {
    const bool history = o.command == Command::History;
    // history's filters and the writing commands' options exclude each other in both directions.
    if (!history && (o.historyId || !o.kind.empty() || !o.since.empty() || !o.until.empty() || o.pending))
        return Fail(error, "--id, --kind, --since, --until, --pending: only for history");
    if (history && (o.askSerial || o.requireSerial || !o.operatorName.empty()))
        return Fail(error, "--operator, --ask-serial, --require-serial: for the commands that write a module");
    // --pending counts everything that waits, so a filter or CSV output is refused with it.
    if (history && o.pending &&
        (o.format == Format::Csv || !o.serial.empty() || o.historyId || o.stationGiven || !o.kind.empty() ||
         !o.since.empty() || !o.until.empty()))
        return Fail(error, "history --pending counts every record that waits: it takes no filter, and --json only");
    if (history) return true;
    // certificate verify takes its module from the certificate. Only where to look up the record
    // (--records) may be given.
    if (o.command == Command::Certificate) {
        if (!o.serial.empty() || !o.operatorName.empty() || o.askSerial || o.requireSerial)
            return Fail(error, "certificate verify: the certificate names its module; only --records goes with it");
        return true;
    }
    // Only the recorded commands take who-and-which-module options. history has already returned
    // above, which is why it may still take --records.
    const bool recorded = IsRecorded(o.command);
    if (!recorded &&
        (!o.serial.empty() || o.askSerial || o.requireSerial || !o.operatorName.empty() || !o.records.empty()))
        return Fail(error,
                    "--serial, --ask-serial, --require-serial, --operator, --records: only for set, apply, restart, "
                    "reset, commission, calibrate and history");
    if (o.askSerial && o.command != Command::Commission) return Fail(error, "--ask-serial: only for commission");
    if (o.askSerial && !o.serial.empty()) return Fail(error, "--serial and --ask-serial: choose one");
    // With --repeat several modules are done, so one --serial cannot name them all.
    if (o.command == Command::Commission && o.repeat && !o.serial.empty())
        return Fail(error, "--serial names one module: commission --repeat asks each one's with --ask-serial");
    // A required serial may come from --serial or, for commission only, from --ask-serial.
    if (o.requireSerial && o.serial.empty() && !o.askSerial)
        return Fail(error, o.command == Command::Commission
                               ? "--require-serial: give the module's serial number with --serial, or --ask-serial"
                               : "--require-serial: give the module's serial number with --serial");
    return true;
}

}  // namespace

// Runs after every option and word is parsed, so each check can see the whole line. The order
// fixes which refusal is reported when several apply.
bool CheckTogether(const Options& o, std::string& error) {
    if (!CheckRecords(o, error)) return false;
    // ports, detect, history and certificate verify need no --port. detect tries the ports itself.
    const bool needsPort = o.command != Command::Ports && o.command != Command::Detect &&
                           o.command != Command::History && o.command != Command::Certificate;
    if (needsPort && o.port.empty())
        return Fail(error, "--port is needed: a COM name (see 'kv27-ctl ports') or a device path");
    if (!CheckStation(o, error)) return false;
    const bool temperatures = o.command == Command::Watch || (o.command == Command::Read && o.read == ReadWhat::Temps);
    // CSV is only for readings and listings: read temps, watch, listen and history.
    if (o.format == Format::Csv && !temperatures && o.command != Command::Listen && o.command != Command::History)
        return Fail(error, "--csv: only for 'read temps', 'watch', 'listen' and 'history'");
    if (o.command != Command::Listen && (o.listenMs || !o.pcap.empty()))
        return Fail(error, "--seconds, --pcap: only for listen");
    // Any channel with a reference counts, so --reference ,25.3,, gives one.
    const bool referenced = std::any_of(o.references.begin(), o.references.end(), [](const auto& r) { return r; });
    // Outside calibrate none of its options may be given. --as-left shows up as asLeftEveryPoint
    // cleared.
    if (o.command != Command::Calibrate) {
        if (referenced || !o.certificate.empty() || o.technician || o.instrument || o.instrumentCertificate ||
            o.ambient || !o.points.empty() || !o.asLeftEveryPoint)
            return Fail(error,
                        "--reference, --points, --as-left, --certificate, --technician, --instrument, "
                        "--instrument-certificate, --ambient: only for calibrate");
        return true;
    }
    // A calibration is either single-point (--reference) or over --points, whose references are
    // read from standard input. Exactly one of the two is needed.
    if (!o.points.empty() && referenced)
        return Fail(error, "--points and --reference: the references of each point come from standard input");
    if (o.points.empty() && !o.asLeftEveryPoint) return Fail(error, "--as-left: only with --points");
    if (!referenced && o.points.empty())
        return Fail(error,
                    "calibrate needs --reference T1,T2,T3,T4: the reference's reading per channel in degrees, an "
                    "empty field leaving that channel out (,25.3,,)");
    // This bound is checked for calibrate only, so watch's interval has none here. The default of
    // 1000 ms passes.
    if (o.intervalMs < kShortestCalibrationPollMs || o.intervalMs > kLongestCalibrationPollMs)
        return Fail(error, "--interval: calibrate reads the temperatures from 100 to 10000 milliseconds apart");
    return true;
}

}  // namespace ctl
