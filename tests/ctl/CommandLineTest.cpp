// kv27-ctl's command line: every value is checked before anything is sent,
// and a bad one is refused with one line saying what is allowed.
#include "StationCases.h"
#include "ctl/CommandLine.h"

#include <gtest/gtest.h>

#include <sstream>

using ctl::Command;
using ctl::ParseCommandLine;
using ctl::SetWhat;

namespace {

// Splits on whitespace only, so an empty argument cannot be written this way; the empty
// --technician case below passes a vector instead.
std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

TEST(CtlCommandLine, ReadsCommandsAndOptionsAnywhere) {
    std::string error;
    // Options sit on both sides of the command words, in both the "--station=7" and "--station 7"
    // forms. A single station leaves the stations list empty.
    auto o = ParseCommandLine(Words("--port COM3 read temps --json --station=7 --timeout 80"), error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->command, Command::Read);
    EXPECT_EQ(o->read, ctl::ReadWhat::Temps);
    EXPECT_EQ(o->port, "COM3");
    EXPECT_EQ(o->station, 7);
    EXPECT_EQ(o->timeoutMs, 80);
    EXPECT_EQ(o->format, ctl::Format::Json);
    EXPECT_TRUE(o->stations.empty());

    o = ParseCommandLine(Words("watch --port COM3 --station 42,1-3,7 --csv"), error);
    ASSERT_TRUE(o) << error;
    // The list is expanded and sorted, and station takes its first member.
    EXPECT_EQ(o->stations, (std::vector<int>{1, 2, 3, 7, 42}));
    EXPECT_EQ(o->station, 1);
    o = ParseCommandLine(Words("watch --port COM3 --station 1,7 --station 9"), error);
    ASSERT_TRUE(o) << error;
    // A later --station replaces an earlier list entirely.
    EXPECT_TRUE(o->stations.empty()) << "the last --station given counts";
    EXPECT_EQ(o->station, 9);

    o = ParseCommandLine(Words("watch --port /dev/ttyUSB0 --baud 115200 --parity EVEN --stop 2 --interval 0 "
                               "--count 5 --csv --strict --settle --stats"),
                         error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->command, Command::Watch);
    EXPECT_EQ(o->baud, 115200u);
    // Parity is read without regard to case: EVEN gives 2. --stop 2 is stored as 1.
    EXPECT_EQ(o->parity, 2);
    EXPECT_EQ(o->stopBits, 1);
    // An interval of 0 is accepted here, while calibrate refuses anything below 100.
    EXPECT_EQ(o->intervalMs, 0);
    EXPECT_EQ(o->count, 5);
    EXPECT_TRUE(o->strict && o->settle && o->stats);

    o = ParseCommandLine(Words("read temps --port rtu+tcp://[::1]:4001 --net-delay 0"), error);
    ASSERT_TRUE(o) << error;
    // The port is taken as given text, including a network address with brackets.
    EXPECT_EQ(o->port, "rtu+tcp://[::1]:4001");
    EXPECT_EQ(o->netDelayMs, 0);

    o = ParseCommandLine(Words("scan 3-20 --port COM1"), error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->scanFirst, 3);
    EXPECT_EQ(o->scanLast, 20);
    // Station 0 reaches every module: a reset at an unknown address.
    EXPECT_TRUE(ParseCommandLine(Words("reset --port COM1 --station 0"), error)) << error;
    // detect and ports are accepted without --port.
    EXPECT_TRUE(ParseCommandLine(Words("detect"), error)) << error;
    EXPECT_TRUE(ParseCommandLine(Words("ports"), error)) << error;
}

TEST(CtlCommandLine, SetValuesBecomeRegisterValues) {
    struct Case {
        const char* args;
        SetWhat what;
        std::uint16_t value;
        int channel;
    };
    // Values become the module's register words: baud by its position in the module's list, stop
    // "1" as 0 and "2.0" as 2, offsets as signed tenths in 16 bits, so -0.5 is -5, or 0xFFFB.
    const Case cases[] = {
        {"set address 247", SetWhat::Address, 247, 0},
        {"set baud 19200", SetWhat::Baud, 6, 0},  // a position in the module's list
        {"set baud 300", SetWhat::Baud, 0, 0},
        {"set parity odd", SetWhat::Parity, 1, 0},
        {"set stop 1", SetWhat::Stop, 0, 0},
        {"set stop 2.0", SetWhat::Stop, 2, 0},
        {"set offset 4 -0.5", SetWhat::Offset, 0xFFFB, 4},
        {"set offset 1 0.3", SetWhat::Offset, 3, 1},  // not exact in binary, still one decimal
        {"set offset 1 1.20", SetWhat::Offset, 12, 1},
        {"set offset 2 12.7", SetWhat::Offset, 127, 2},
    };
    for (const Case& c : cases) {
        std::string error;
        // Every case gets --port COM1 appended, because set needs a port.
        const auto o = ParseCommandLine(Words(std::string(c.args) + " --port COM1"), error);
        ASSERT_TRUE(o) << c.args << ": " << error;
        EXPECT_EQ(o->set.what, c.what) << c.args;
        EXPECT_EQ(o->set.value, c.value) << c.args;
        EXPECT_EQ(o->set.channel, c.channel) << c.args;
    }
    std::string error;
    const auto o = ParseCommandLine(Words("set offsets 0.5,-0.3,0,1.2 --port COM1"), error);
    ASSERT_TRUE(o) << error;
    // Offsets are kept as signed tenths, one per channel, in CH1 to CH4 order.
    EXPECT_EQ(o->set.offsets, (std::array<std::int16_t, 4>{5, -3, 0, 12}));
}

TEST(CtlCommandLine, CalibrateTakesTheWindowsReferences) {
    using Refs = std::array<std::optional<std::int16_t>, 4>;
    struct Case {
        const char* args;
        Refs references;
    };
    // Each of the four comma slots is in tenths, and an empty slot is nullopt. 3276.7 is the
    // largest, at 32767.
    const Case cases[] = {
        {"calibrate --reference 25.0,-20.0,,0", {250, -200, std::nullopt, 0}},
        {"calibrate --reference ,25.3,,", {std::nullopt, 253, std::nullopt, std::nullopt}},
        {"calibrate --reference=,,,-0.5", {std::nullopt, std::nullopt, std::nullopt, -5}},
        {"calibrate --reference 1200,-999.9,7,3276.7", {12000, -9999, 70, 32767}},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto o = ParseCommandLine(Words(std::string(c.args) + " --port COM1"), error);
        ASSERT_TRUE(o) << c.args << ": " << error;
        EXPECT_EQ(o->command, Command::Calibrate) << c.args;
        EXPECT_EQ(o->references, c.references) << c.args;
    }
    std::string error;
    const auto o = ParseCommandLine(Words("calibrate --port COM1 --station 7 --reference 25,,, --certificate c.pdf "
                                          "--technician Zhang --instrument PT100 --instrument-certificate C-1 "
                                          "--ambient 23C --json"),
                                    error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->references, (Refs{250, std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(o->certificate, "c.pdf");
    EXPECT_EQ(o->technician, "Zhang");
    EXPECT_EQ(o->instrument, "PT100");
    EXPECT_EQ(o->instrumentCertificate, "C-1");
    EXPECT_EQ(o->ambient, "23C");
    EXPECT_EQ(o->station, 7);
    // With no --interval given, calibrate defaults to 1000 ms.
    EXPECT_EQ(o->intervalMs, 1000) << "the window's pace";
    // A remembered text overridden with nothing: the certificate's field stays empty.
    const auto empty =
        ParseCommandLine({"calibrate", "--port", "COM1", "--reference", "25,,,", "--technician", ""}, error);
    ASSERT_TRUE(empty) << error;
    EXPECT_EQ(empty->technician, "");
}

TEST(CtlCommandLine, TheRecordsOptionsNameWhoWhichModuleAndWhatToShow) {
    std::string error;
    auto o = ParseCommandLine(Words("--port COM3 commission p.json --repeat --ask-serial --require-serial "
                                    "--operator wang --records postgresql://eol@db/records"),
                              error);
    ASSERT_TRUE(o) << error;
    EXPECT_TRUE(o->askSerial);
    EXPECT_TRUE(o->requireSerial);
    EXPECT_EQ(o->operatorName, "wang");
    EXPECT_EQ(o->records, "postgresql://eol@db/records");
    // commission writes a module, so IsRecorded is true for it; history only reads the records, so
    // it is false there.
    EXPECT_TRUE(ctl::IsRecorded(o->command));

    // history needs no port; --station and --serial are filters there.
    o = ParseCommandLine(Words("history --serial SN-1 --id 4660 --station 0 --kind Calibration --since 2026-12-01 "
                               "--until 2026-12-14 --csv"),
                         error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->command, Command::History);
    EXPECT_EQ(o->serial, "SN-1");
    EXPECT_EQ(o->historyId, 4660);
    EXPECT_EQ(o->station, 0);
    // The kind is stored in lower case.
    EXPECT_EQ(o->kind, "calibration");
    EXPECT_EQ(o->since, "2026-12-01");
    EXPECT_FALSE(ctl::IsRecorded(o->command));
    ASSERT_TRUE(ParseCommandLine(Words("history --pending --json"), error)) << error;
}

TEST(CtlCommandLine, RefusesWhatCannotBeMeantWithOneLine) {
    struct Case {
        const char* args;
        const char* says;  // a piece of the one line
    };
    // Each case pairs a command line with a piece of the expected message. Several messages name
    // the allowed range, so a value below it and a value above it both get the same text.
    const Case cases[] = {
        {"", "no command given"},
        {"frobnicate --port COM1", "unknown command 'frobnicate'"},
        {"read --port COM1", "read takes one of"},
        {"read temps", "--port is needed"},
        // --station by the command's own rule, whichever side of it the value falls.
        {"read temps --port COM1 --station 0",
         "--station: read takes a station from 1 to 247 (0 reaches every module at once: only restart and reset"},
        {"read temps --port COM1 --station 300", "--station: read takes a station from 1 to 247"},
        {"read temps --port COM1 --station 248", "--station: read takes a station from 1 to 247"},
        {"watch --port COM1 --station 0", "--station: watch takes a station from 1 to 247"},
        {"set address 7 --port COM1 --station -1", "--station: set takes a station from 1 to 247"},
        {"restart --port COM1 --station 300", "--station: restart takes a station from 1 to 247, or 0 for every"},
        {"reset --port COM1 --station 248", "--station: reset takes a station from 1 to 247, or 0"},
        {"scan 1-20 --port COM1 --station 5", "--station: scan asks a range of stations instead: scan 7-7"},
        {"commission plan.json --port COM1 --station 3", "--station: commission finds its module itself"},
        {"detect --station 3", "--station: detect finds its module itself"},
        {"read temps --port COM1 --station x", "--station: a station address, a whole number from 1 to 247"},
        {"read temps --port COM1 --station 1.5", "--station"},
        // Several stations: only watch reads them in turn.
        {"read temps --port COM1 --station 1,7", "--station: only watch takes several stations; read takes one"},
        {"set address 3 --port COM1 --station 1-4", "--station: only watch takes several stations; set takes one"},
        {"watch --port COM1 --station 1-17", "watch: up to 16 stations as 1,7,42 or 1-8"},
        {"watch --port COM1 --station 1,,x", "watch: up to 16 stations"},
        {"read temps --port COM1 --baud 43000", "43000 cannot be used"},
        {"read temps --port COM1 --baud 9601", "--baud"},
        {"read temps --port COM1 --parity mark", "none, odd or even"},
        {"read temps --port COM1 --stop 1.5", "--stop: 1 or 2"},
        {"read temps --port COM1 --timeout 0", "1 to 60000"},
        {"read temps --port COM1 --timeout", "needs a value"},
        {"read temps --port tcp://gw --net-delay -1", "0 to 10000"},
        {"read temps --port tcp://gw --net-delay 10001", "0 to 10000"},
        {"read temps --port COM1 --json --csv", "choose one"},
        {"read id --port COM1 --csv", "--csv: only for"},
        {"read temps --port COM1 --bogus", "unknown option --bogus"},
        {"read temps --port COM1 --json=1", "takes no value"},
        {"set address 0 --port COM1", "1 to 247"},
        {"set address 248 --port COM1", "1 to 247"},
        {"set baud 43000 --port COM1", "43000 cannot be set"},
        {"set stop 3 --port COM1", "set stop: 1 or 2"},
        // The module has 1.5 and 43000, but a PC could no longer reach it: as a profile refuses them.
        {"set stop 1.5 --port COM1", "set stop: 1 or 2 (the module has 1.5, but no PC port runs it"},
        {"set stop 1.5 --port COM1", "could not be reached"},
        {"set baud 43000 --port COM1", "no PC port runs it"},
        // Finer than the module's tenth: refused, not rounded, as a profile refuses it.
        {"set offset 1 1.25 --port COM1", "set offset: 1.25 has more than one decimal (the unit is 0.1 °C)"},
        {"set offset 1 -0.05 --port COM1", "more than one decimal"},
        {"set offsets 0.5,0.55,0,0 --port COM1", "set offsets: CH2: 0.55 has more than one decimal"},
        {"set offset 5 1 --port COM1", "channel is 1, 2, 3 or 4"},
        {"set offset 1 abc --port COM1", "number of degrees"},
        {"set offset 1 3276.8 --port COM1", "number of degrees"},
        {"set offsets 1,2,3 --port COM1", "four values"},
        {"set offsets 1,,3,4 --port COM1", "CH2"},
        {"set colour red --port COM1", "set takes one of"},
        {"scan 20-3 --port COM1", "FROM-TO"},
        {"scan 0-3 --port COM1", "FROM-TO"},
        {"scan 1-248 --port COM1", "FROM-TO"},
        {"restart now --port COM1", "takes no arguments"},
        {"watch --port COM1 --count 0", "--count"},
        {"calibrate --port COM1", "calibrate needs --reference"},
        {"calibrate --port COM1 --reference ,,,", "at least one given"},
        {"calibrate --port COM1 --reference 25.0,25.0,25.0", "four readings"},
        {"calibrate --port COM1 --reference 25.0,25.0,25.0,25.0,", "four readings"},
        {"calibrate --port COM1 --reference 25.05,,,", "at most one decimal"},
        {"calibrate --port COM1 --reference 25.,,,", "at most one decimal"},
        {"calibrate --port COM1 --reference .5,,,", "at most one decimal"},
        {"calibrate --port COM1 --reference +25,,,", "at most one decimal"},
        {"calibrate --port COM1 --reference 12345,,,", "at most one decimal"},
        {"calibrate --port COM1 --reference 1e2,,,", "at most one decimal"},
        {"calibrate --port COM1 --reference 3276.8,,,", "at most one decimal"},
        {"calibrate --port COM1 --reference", "needs a value"},
        {"calibrate --reference 25,,,", "--port is needed"},
        {"calibrate --port COM1 --reference 25,,, --station 0", "--station"},
        {"calibrate --port COM1 --reference 25,,, --station 248", "calibrate takes one module"},
        {"calibrate --port COM1 --reference 25,,, --csv", "--csv: only for"},
        {"calibrate --port COM1 --reference 25,,, --certificate=", "--certificate: a file name"},
        {"calibrate now --port COM1 --reference 25,,,", "takes no arguments"},
        {"read temps --port COM1 --reference 25,,,", "only for calibrate"},
        {"read temps --port COM1 --certificate c.pdf", "only for calibrate"},
        {"watch --port COM1 --technician Zhang", "only for calibrate"},
        {"calibrate --port COM1 --reference 25,,, --interval 0", "100 to 10000"},
        {"calibrate --port COM1 --reference 25,,, --interval 10001", "100 to 10000"},
        // The records: who and which module for the writing commands, filters for history.
        {"read temps --port COM1 --serial SN-1", "only for set, apply, restart"},
        {"set offset 1 0.5 --port COM1 --ask-serial", "--ask-serial: only for commission"},
        {"commission p.json --port COM1 --repeat --serial SN-1", "asks each one's with --ask-serial"},
        {"commission p.json --port COM1 --require-serial", "--serial, or --ask-serial"},
        {"restart --port COM1 --require-serial", "give the module's serial number with --serial"},
        {"commission p.json --port COM1 --ask-serial --serial SN-1", "choose one"},
        {"set offset 1 0.5 --port COM1 --kind set", "only for history"},
        {"history --kind module", "--kind: commission, apply, set"},
        {"history --id 65536", "--id: a module ID"},
        {"history --station 248", "--station: history takes a station from 0 to 247"},
        {"history --pending --serial SN-1", "takes no filter"},
        {"history --operator wang", "for the commands that write a module"},
        {"history --records", "needs a value"},
    };
    for (const Case& c : cases) {
        std::string error;
        // Each refusal must fail, contain its piece of text, and stay on one line with no '\n'.
        EXPECT_FALSE(ParseCommandLine(Words(c.args), error)) << c.args;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.args << " said: " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.args;
    }
}

TEST(CtlCommandLine, StationsAreTakenByTheOneRuleTheWindowsTestsWalkToo) {
    // These cases are shared with the window's tests. kRefused marks text the tool refuses; any
    // other value is the station it must produce.
    for (const stationcases::Case& c : stationcases::kCases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        std::string error;
        // restart is used because it accepts 0 as well as 1 to 247, so the shared cases are
        // checked over the widest range.
        const auto o = ParseCommandLine({"restart", "--port", "COM1", "--station", c.text}, error);
        if (c.tool == stationcases::kRefused) {
            EXPECT_FALSE(o);
            EXPECT_NE(error.find("--station"), std::string::npos) << error;
        } else {
            ASSERT_TRUE(o) << error;
            EXPECT_EQ(o->station, c.tool);
        }
    }
}

TEST(CtlCommandLine, HelpNamesEveryCommandOptionAndExitStatus) {
    const std::string help = ctl::HelpText();
    for (const char* word : {"ports",
                             "read WHAT",
                             "set WHAT VALUE",
                             "restart",
                             "reset",
                             "detect",
                             "scan [FROM-TO]",
                             "watch",
                             "--port PORT",
                             "--baud RATE",
                             "--parity P",
                             "--stop N",
                             "--station N",
                             "--timeout MS",
                             "--net-delay MS",
                             "--interval MS",
                             "--count N",
                             "--json",
                             "--csv",
                             "--settle",
                             "--strict",
                             "--stats",
                             "Exit status:",
                             "calibrate",
                             "--reference T1,T2,T3,T4",
                             "--certificate FILE",
                             "--technician NAME",
                             "--instrument TEXT",
                             "--instrument-certificate TEXT",
                             "--ambient TEXT"})
        EXPECT_NE(help.find(word), std::string::npos) << word;
    // Each exit status 0 to 8 must appear as its own line, with two spaces of indent and two
    // spaces after the number.
    for (int code = 0; code <= 8; ++code)
        EXPECT_NE(help.find("\n  " + std::to_string(code) + "  "), std::string::npos) << code;
    std::string error;
    // --help and --version are accepted alone, with no command and no --port.
    EXPECT_TRUE(ParseCommandLine({"--help"}, error)->help);
    EXPECT_TRUE(ParseCommandLine({"--version"}, error)->version);
    const std::string version = ctl::VersionText();
    // rfind with position 0 checks only that the text starts with "kv27-ctl ".
    EXPECT_EQ(version.rfind("kv27-ctl ", 0), 0u) << version;
    EXPECT_NE(version.find("Released under the MIT licence."), std::string::npos) << version;
}

}  // namespace
