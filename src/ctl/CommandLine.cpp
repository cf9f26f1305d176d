/*
 * Turns the argument list into checked Options and supplies the help and version texts.
 * ParseCommandLine walks the arguments once. Each option word is looked up in the option table and
 * applied to Options, and every other word is kept as a command word. After the loop the command
 * words go to ParseCommand and the finished options to CheckTogether, unless --help or --version
 * was seen. CommandNames fixes each command's typed name, and both the lookup by name and
 * CommandName depend on its order matching Command.
 */
#include "CommandLine.h"

#include "CommandWords.h"
#include "OptionTable.h"
#include "TextValues.h"

namespace ctl {

// A name's position is its Command's value. CommandName indexes by the enum, and ParseCommand
// turns a found position back into a Command, so "calibrate", at position 11, is
// Command::Calibrate. A command added to the enum needs its name at the same place here.
const std::array<std::string_view, kCommandCount>& CommandNames() {
    // In the order of Command.
    static constexpr std::array<std::string_view, kCommandCount> kNames = {
        "ports", "read",  "set",        "restart",   "reset",  "detect",  "scan",       "watch",
        "save",  "apply", "commission", "calibrate", "listen", "history", "certificate"};
    return kNames;
}

// The command must be one of the enum's values, since it indexes the array directly.
std::string_view CommandName(Command command) { return CommandNames()[static_cast<std::size_t>(command)]; }

// These are the commands whose who-and-which-module options CheckRecords accepts. history also
// takes --records, but CheckRecords lets it through before asking this.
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

// Options and command words may come in any order. Every argument starting with -- is an option,
// and every other argument is a command word, kept in order for ParseCommand.
std::optional<Options> ParseCommandLine(const std::vector<std::string>& args, std::string& error) {
    Options o;
    std::vector<std::string> words;
    bool json = false, csv = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        // A bare -- is not an option here: it joins the command words.
        if (name.rfind("--", 0) != 0 || name == "--") {
            words.push_back(name);
            continue;
        }
        std::optional<std::string> value;
        // The split is at the first '=', so --port=a=b gives the value a=b. --name= gives an empty
        // value, which still counts as given.
        if (const auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name.resize(eq);
        }
        const OptionRow* row = FindOption(name);
        if (!row) {
            error = "unknown option " + name + " (see --help)";
            return std::nullopt;
        }
        // An option that needs a value and had none after '=' takes the next argument whatever it
        // looks like: --port --json makes --json the port.
        if (row->valueName && !value) {
            if (i + 1 >= args.size()) {
                // A row without its own allowed text gets the list of rates as its explanation.
                error = name + " needs a value: " + (row->allowed ? row->allowed : "one of " + text::RateList());
                return std::nullopt;
            }
            value = args[++i];
        }
        if (!row->valueName && value) {
            error = name + " takes no value";
            return std::nullopt;
        }
        // A flag is applied with an empty string. The row's apply decides whether the value is
        // acceptable and fills Options.
        if (!row->apply(o, value.value_or(std::string()))) {
            error =
                name + ": " + (row->allowed ? row->allowed : "one of " + text::RateList() + " (43000 cannot be used)");
            return std::nullopt;
        }
        // Both are remembered by name rather than read back from the format, so that giving both
        // can be refused after the loop.
        json |= name == "--json";
        csv |= name == "--csv";
    }
    // --help or --version ends the checks here, so no command or port is needed and the command
    // words are not looked at. Unknown or malformed options have already been refused in the loop.
    if (o.help || o.version) return o;
    if (json && csv) {
        error = "--json and --csv: choose one";
        return std::nullopt;
    }
    // The command words are parsed first, then the options are checked against the command. The
    // first failure's line becomes the error.
    if (!ParseCommand(words, o, error) || !CheckTogether(o, error)) return std::nullopt;
    return o;
}

// The text is fixed except for the option rows, which come from the option table and are laid out
// in two columns.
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
    // Each option's name, with its value name if it takes one, forms the left column, 24
    // characters wide. Its help text is the right column.
    for (const auto& row : OptionRows()) {
        std::string head = std::string("  ") + row.name;
        if (row.valueName) head += std::string(" ") + row.valueName;
        std::string help = row.help;
        std::string indent(24, ' ');
        // A help text spanning several lines gets each line after the first indented to the
        // column. The search resumes just past the inserted indent. With help "a\nb", the newline
        // at 1 becomes a newline and 24 spaces, and the next search starts at 26, the 'b'.
        for (auto p = help.find('\n'); p != std::string::npos; p = help.find('\n', p + 1 + indent.size()))
            help.replace(p, 1, "\n" + indent);
        // A head that reaches the column (24 characters or more) puts its help on the next line,
        // indented. A shorter head is padded with spaces, so a 13-character head gets 11.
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

// Printed for --version, which ParseCommandLine lets through without a command.
std::string VersionText() {
    return std::string("kv27-ctl ") + KV27_VERSION +
           "\n"
           "Copyright (c) 2026 KV27 console developers\n"
           "Released under the MIT licence.\n";
}

}  // namespace ctl
