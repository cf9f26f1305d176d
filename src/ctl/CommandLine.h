#pragma once

// kv27-ctl's command line: the command, its arguments and the options, each
// value checked before anything goes on the line. Plain C++ without Qt, so
// that the man page generator prints the same help text.

#include "protocol/RegisterMap.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ctl {

// What the program's exit status says; --help and the man page list them.
enum class Exit : int {
    Done = 0,
    Failure = 1,          // anything else: interrupted, a file that cannot be written, a
                          // calibration refused (nothing written), ...
    Usage = 2,            // a bad command, option or value
    PortNotOpened = 3,    // the port did not open
    NoAnswer = 4,         // the module did not answer
    ExceptionReply = 5,   // the module refused the request
    BadReply = 6,         // a reply with a bad CRC, or one that answers something else
    ReadBackDiffers = 7,  // a value written does not read back; a calibrated channel outside its tolerance
    LineLost = 8,         // the device went away
};

enum class Command {
    Ports,
    Read,
    Set,
    Restart,
    Reset,
    Detect,
    Scan,
    Watch,
    Save,
    Apply,
    Commission,
    Calibrate,
    Listen,
    History,
    Certificate  // certificate verify FILE
};
inline constexpr std::size_t kCommandCount = static_cast<std::size_t>(Command::Certificate) + 1;
enum class ReadWhat { Temps, Offsets, Settings, Id, All };
enum class SetWhat { Address, Baud, Parity, Stop, Offset, Offsets };
enum class Format { Table, Json, Csv };

// One value to write to the module.
struct Setting {
    SetWhat what = SetWhat::Address;
    // The register value: a station, a list position, or tenths of a degree.
    std::uint16_t value = 0;
    int channel = 0;                        // Offset only: 1 to 4
    std::array<std::int16_t, 4> offsets{};  // Offsets only
};

struct Options {
    Command command = Command::Ports;
    ReadWhat read = ReadWhat::All;
    Setting set;
    std::string file;           // save, apply: the profile
    bool restartAfter = false;  // apply: restart the module at the end
    std::string report;         // commission: the CSV the rows are added to; empty: none
    bool repeat = false;        // commission: module after module until interrupted
    // calibrate: the reference per channel in tenths of a degree; none leaves
    // the channel out.
    std::array<std::optional<std::int16_t>, 4> references{};
    std::string certificate;  // calibrate: the PDF to write; empty: none
    // calibrate --points: the temperatures visited, in tenths; empty: the
    // single-point calibration of --reference. The references of each visit
    // come from standard input.
    std::vector<std::int16_t> points;
    bool asLeftEveryPoint = true;  // --as-left adjustment: only at the adjustment point
    // calibrate: the certificate's texts instead of the remembered ones.
    std::optional<std::string> technician;
    std::optional<std::string> instrument;
    std::optional<std::string> instrumentCertificate;
    std::optional<std::string> ambient;
    int scanFirst = 1;
    int scanLast = kv27::kLastStation;

    std::string port;  // a COM name, a device path or a network line; empty: not given
    std::uint32_t baud = 9600;
    int parity = 0;    // the PC's: 0 none, 1 odd, 2 even
    int stopBits = 0;  // the PC's: 0 one, 1 two
    int station = 1;
    bool stationGiven = false;  // --station was given
    // watch: the stations of a list or range (--station 1,7,42); empty when
    // one was given, which `station` holds. `station` is the first of a list.
    std::vector<int> stations;
    std::optional<int> timeoutMs;
    std::optional<int> netDelayMs;  // a network line's round trip instead of the measured one
    Format format = Format::Table;
    bool settle = false;  // the window's reply timing
    bool stats = false;
    bool strict = false;
    int intervalMs = 1000;
    std::optional<long long> count;
    std::optional<long long> listenMs;  // listen --seconds
    std::string pcap;                   // listen: the capture file; empty: none
    // The records of what is done to a module.
    std::string operatorName;  // empty: the login name
    std::string serial;        // the module's serial number; history: the one asked for
    bool askSerial = false;    // commission: each module's serial number from standard input
    bool requireSerial = false;
    std::string records;  // the plant database's URL; empty: [Records] Database
    // history: what to show.
    std::optional<int> historyId;
    std::string kind;
    std::string since;
    std::string until;
    bool pending = false;
    bool help = false;
    bool version = false;
};

// `args` are the arguments after the program name. nullopt with one line
// saying what is allowed in `error` when anything is wrong.
std::optional<Options> ParseCommandLine(const std::vector<std::string>& args, std::string& error);

// Each command's name as it is typed, in the order of Command.
const std::array<std::string_view, kCommandCount>& CommandNames();
std::string_view CommandName(Command command);

// The commands that write to a module or certify it: each leaves a record.
bool IsRecorded(Command command);

std::string HelpText();
std::string VersionText();

}  // namespace ctl
