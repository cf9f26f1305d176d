// kv27-manpage: writes the manual pages of kv27-console, kv27-ctl and kv27-sim from
// their --help texts, at build time.
//
// usage: kv27-manpage OUTPUT_DIR VERSION DATE

#include "ManPage.h"
#include "SimOptions.h"
#include "ctl/CommandLine.h"
#include "startup/CommandLine.h"

#include <cstdio>
#include <fstream>
#include <string>

using kv27::manpage::PageInfo;

namespace {

// Kept apart from kExitFailure, so that a wrong argument count and a failed write end with
// different statuses.
constexpr int kExitBadUsage = 2;
constexpr int kExitFailure = 1;

// Writes in binary mode, so the '\n' line ends of the roff text reach the file unchanged. Reports
// on stderr and returns false if opening, writing or closing failed.
bool Write(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    // Closing before the check flushes the buffered text, so a failure in that last write also
    // shows in the stream state tested below.
    out.close();
    if (!out) std::fprintf(stderr, "kv27-manpage: cannot write %s\n", path.c_str());
    return static_cast<bool>(out);
}

}  // namespace

// Takes exactly three arguments (argc counts the program name, hence 4) and returns kExitBadUsage
// for any other count, before anything is written.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: kv27-manpage OUTPUT_DIR VERSION DATE\n", stderr);
        return kExitBadUsage;
    }
    // The pages are written to dir + "/NAME.1"; the directory is not created here, so it has to
    // exist already.
    const std::string dir = argv[1];
    const std::string version = argv[2];
    const std::string date = argv[3];

    // The sections list starts empty and is filled next. ManPage appends these sections after what
    // it takes from the --help text.
    PageInfo console{"kv27-console", "console for the KV27-N temperature transmitter module", version, date, {}};
    // In a section's text, a line indented by exactly two spaces becomes a .TP item set in
    // italics, and the deeper-indented lines under it are its description. A blank line starts a
    // new paragraph, so the dialout sentence stands on its own after the Files items.
    console.sections = {
        {"Files",
         "  ~/.config/kv27-console/kv27-console.ini\n"
         "    The settings. Under [Ports], COMn=DEVICE gives a serial device (or a\n"
         "    virtual module's link) a fixed COM number; other serial devices get the\n"
         "    lowest free numbers. COMn=rtu+tcp://HOST:PORT is a transparent device\n"
         "    server, COMn=tcp://HOST[:PORT] a Modbus TCP gateway (port 502), and\n"
         "    COMn=rfc2217://HOST:PORT a device server that lets the PC set its line;\n"
         "    HOST is a name, an IPv4 address or an IPv6 address in brackets.\n"
         "    [Network] DelayMs sets the round trip every answer window of a network\n"
         "    line adds (default: measured as it connects). [Config] keeps the last\n"
         "    port and baud rate, [Module]\n"
         "    may hold the module's RestartGuard and ResetGuard values (hexadecimal).\n"
         "    [Records] File names the records' local file, Database the plant's\n"
         "    PostgreSQL URL (never with a password), Operator the one remembered.\n"
         "    $XDG_CONFIG_HOME takes the place of ~/.config when it is set.\n"
         "  ~/.local/share/kv27-console/records.sqlite\n"
         "    The records of what was done to each module, kept on this PC and\n"
         "    copied to the plant database when one is set.\n"
         "\n"
         "Serial devices belong to the dialout group; join it to open them."},
        {"See also", "kv27-ctl(1), kv27-sim(1)"},
    };

    PageInfo ctl{"kv27-ctl", "the KV27-N temperature module from the command line", version, date, {}};
    // The examples are unindented and separated by blank lines, so each becomes a paragraph of its
    // own. The commission example continues on the next line with no blank line between, so both
    // lines stay in one paragraph.
    ctl.sections = {
        {"Examples",
         "kv27-ctl --port COM3 read all\n"
         "\n"
         "kv27-ctl --port /dev/ttyUSB0 set address 7\n"
         "\n"
         "kv27-ctl --port COM3 --station 7 set baud 19200\n"
         "\n"
         "kv27-ctl --port COM3 scan 1-20\n"
         "\n"
         "kv27-ctl --port tcp://gw-hall3.plant.example --station 7 read temps\n"
         "\n"
         "kv27-ctl --port rfc2217://10.20.0.16:2217 set baud 19200\n"
         "\n"
         "kv27-ctl --port COM3 --interval 1000 --csv watch > run.csv\n"
         "\n"
         "kv27-ctl --port COM3 --ask-serial --repeat --records\n"
         "postgresql://eol2@db.plant/records?sslmode=verify-full commission plan.json\n"
         "\n"
         "kv27-ctl history --serial SN-0042 --csv > SN-0042.csv"},
        {"Files",
         "  ~/.config/kv27-console/kv27-console.ini\n"
         "    The console's settings: [Ports] maps COM numbers to devices and network\n"
         "    lines, [Network] DelayMs sets a network line's round trip, [Module]\n"
         "    may hold the module's RestartGuard and ResetGuard values, [Records] File\n"
         "    and Database where the records go.\n"
         "    $XDG_CONFIG_HOME takes the place of ~/.config when it is set.\n"
         "  ~/.local/share/kv27-console/records.sqlite\n"
         "    The records, on this PC ($XDG_DATA_HOME takes the place of\n"
         "    ~/.local/share). A password for the plant database comes from\n"
         "    ~/.pgpass, the file PGPASSFILE names, or PGPASSWORD.\n"
         "  /usr/share/kv27-console/schemas/\n"
         "    JSON Schema files: one per kind of line --json writes (read.schema.json,\n"
         "    scan.schema.json, ...), profile.schema.json for the profile file, and\n"
         "    vocabulary.schema.json for the words they share."},
        {"See also", "kv27-console(1), kv27-sim(1)"},
    };

    PageInfo sim{"kv27-sim", "virtual KV27-N module on a pseudo-terminal", version, date, {}};
    // The "Then ..." lines are plain text too, so each note becomes a paragraph after the command
    // it refers to.
    sim.sections = {
        {"Example",
         "kv27-sim --link /tmp/kv27-sim --temps 25.0,-20.0,12.3,0\n"
         "\n"
         "Then map it in the console's settings ([Ports] COM3=/tmp/kv27-sim) and\n"
         "choose COM3 at 9600 bit/s.\n"
         "\n"
         "kv27-sim --listen 127.0.0.1:1502 --listen-mode mbap --address 1,7\n"
         "\n"
         "Then read station 7 through the virtual gateway:\n"
         "kv27-ctl --port tcp://127.0.0.1:1502 --station 7 read temps"},
        {"See also", "kv27-console(1), kv27-ctl(1)"},
    };

    // The && chain stops at the first failed Write, so the pages after it are neither generated
    // nor written. The ".1" in each file name matches the section number that ManPage puts in .TH.
    const bool ok = Write(dir + "/kv27-console.1", kv27::manpage::ManPage(console, startup::ConsoleHelpText())) &&
                    Write(dir + "/kv27-ctl.1", kv27::manpage::ManPage(ctl, ctl::HelpText())) &&
                    Write(dir + "/kv27-sim.1", kv27::manpage::ManPage(sim, kv27::sim::HelpText()));
    // Returns 0 only when all three pages were written, and kExitFailure otherwise.
    return ok ? 0 : kExitFailure;
}
