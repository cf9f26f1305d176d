/*
 * Feeds argument vectors to ParseOptions and checks either the SimOptions fields it fills or, on
 * refusal, a piece of the error text it writes. Most tests are tables of cases: each lists the
 * arguments and then either the expected values or a fragment of the one-line message. The joined
 * arguments are streamed or traced so that a failure names its case. Several tests also search
 * HelpText() and OptionTable() so that what --help documents matches what the parser accepts.
 */
#include "SimOptions.h"

#include <gtest/gtest.h>

#include <set>

#include <algorithm>

using namespace kv27;
using namespace kv27::sim;

namespace {

// Wraps ParseOptions so that a case can ignore the error text or collect it through the optional
// pointer.
std::optional<SimOptions> Parse(std::vector<std::string> args, std::string* error = nullptr) {
    std::string e;
    auto o = ParseOptions(args, e);
    if (error) *error = e;
    return o;
}

// Every option is given once, mixing the "--name value" and "--name=value" forms. The fields show
// the conversions: degrees become tenths, 19200 becomes baud position 6 rather than the rate
// itself, and both guards are read as hex with or without "0x".
TEST(SimOptions, AcceptsEveryOption) {
    const auto o = Parse({"--address",
                          "17",
                          "--baud=19200",
                          "--id",
                          "65535",
                          "--temps",
                          "25.0,-20.0,12.35,0",
                          "--error-channels",
                          "1,3",
                          "--restart-guard",
                          "0x1234",
                          "--reset-guard",
                          "beef",
                          "--any-line",
                          "--reply-delay",
                          "250",
                          "--split-gap",
                          "60",
                          "--no-reply",
                          "--bad-crc",
                          "--garbage",
                          "7",
                          "--flood",
                          "--log",
                          "--link",
                          "/tmp/x",
                          "--echo"});
    ASSERT_TRUE(o.has_value());
    EXPECT_EQ(o->module.address, 17);
    EXPECT_EQ(o->module.baudPosition, 6);
    EXPECT_EQ(o->id, 65535);
    // Each degree value is multiplied by ten: 25.0 gives 250, -20.0 gives -200, and 12.35 gives
    // 123.5, which becomes 124.
    EXPECT_EQ(o->module.temperatures, (std::array<std::int16_t, 4>{250, -200, 124, 0}));  // 123.5 ties to even
    // "1,3" are 1-based channel numbers, so they set entries 0 and 2 of the four-entry array.
    EXPECT_EQ(o->module.errorChannels, (std::array<bool, 4>{true, false, true, false}));
    EXPECT_EQ(o->module.restartGuard, 0x1234);
    EXPECT_EQ(o->module.resetGuard, 0xBEEF);
    EXPECT_TRUE(o->transport.anyLine && o->transport.noReply && o->transport.badCrc && o->transport.flood &&
                o->transport.log && o->transport.echo);
    EXPECT_EQ(o->transport.replyDelayMs, 250);
    EXPECT_EQ(o->transport.splitGapMs, 60);
    // The garbage count is unsigned, hence 7u.
    EXPECT_EQ(o->transport.garbage, 7u);
    EXPECT_EQ(o->link, "/tmp/x");
}

// With no arguments, the module sits at address 1 and 9600 with the default guards, and every
// transport flag is off.
TEST(SimOptions, Defaults) {
    const auto o = Parse({});
    ASSERT_TRUE(o.has_value());
    EXPECT_EQ(o->module.address, 1);
    EXPECT_EQ(o->module.baudPosition, kBaud9600Position);
    // The id is optional, so "not given" stays distinct from every value, 0 included.
    EXPECT_FALSE(o->id.has_value());
    EXPECT_EQ(o->module.restartGuard, kDefaultRestartGuard);
    EXPECT_EQ(o->module.resetGuard, kDefaultResetGuard);
    EXPECT_FALSE(o->transport.anyLine);
    EXPECT_FALSE(o->transport.echo);
}

// Each vector must be refused with a non-empty message. The cases cover unknown or stray words, a
// missing or empty value, trailing characters, and one step past each limit (address 0 and 248, id
// 65536, 0x10000). They also cover a wrong count of temperatures, empty or trailing list entries,
// and flags given "=value". "--help --nope" shows that --help does not stop the parser from
// checking the words after it.
TEST(SimOptions, RefusesMalformedInput) {
    const std::vector<std::vector<std::string>> bad = {
        {"--bogus"},
        {"-x"},
        {"extra"},
        {"--baud"},
        {"--baud", "9601"},
        {"--baud", "9600x"},
        {"--baud", ""},
        {"--address", "0"},
        {"--address", "248"},
        {"--address", "1.5"},
        {"--address", "-1"},
        {"--id", "65536"},
        {"--temps", "1,2,3"},
        {"--temps", "1,2,3,4,5"},
        {"--temps", "1,,3,4"},
        {"--temps", "1,2,3,x"},
        {"--temps", "1,2,3,4,"},
        {"--temps", "5000,0,0,0"},
        {"--temps", "-204.8,0,0,0"},
        {"--error-channels", "5"},
        {"--error-channels", ""},
        {"--error-channels", "1,"},
        {"--restart-guard", "0x10000"},
        {"--reset-guard", "zz"},
        {"--reply-delay", "-5"},
        {"--split-gap", "1e3"},
        {"--garbage", "1025"},
        {"--link", ""},
        {"--flood=yes"},
        {"--help", "--nope"},
        {"--echo=1"},
        {"--version=1"},
    };
    // ASSERT is not used here, so every bad vector is tried even after one of them passes.
    for (const auto& args : bad) {
        std::string error;
        std::string joined;
        for (const auto& a : args) joined += a + " ";
        EXPECT_FALSE(Parse(args, &error).has_value()) << joined;
        EXPECT_FALSE(error.empty()) << joined;
    }
}

// The cable's pacing is off unless asked for; its turnaround is checked like
// any other value, and alone it would do nothing, so it is refused.
TEST(SimOptions, WireAndTurnaround) {
    // A refused case sets ok to false and leaves wire and turnaroundMs unused.
    struct Case {
        std::vector<std::string> args;
        bool ok;
        bool wire;
        int turnaroundMs;
        std::string error;  // a piece of the one-line message
    };
    // Turnaround accepts 0 through 60000 inclusive and is checked at both ends and one step past
    // each. "--turnaround=12" before "--wire" is accepted, so the need for --wire is judged after
    // all arguments are read. Without --wire the field still holds the default.
    const Case cases[] = {
        {{}, true, false, WirePacer::kDefaultTurnaroundMs, ""},
        {{"--wire"}, true, true, 3, ""},
        {{"--wire", "--turnaround", "0"}, true, true, 0, ""},
        {{"--turnaround=12", "--wire"}, true, true, 12, ""},
        {{"--wire", "--turnaround", "60000"}, true, true, 60000, ""},
        {{"--turnaround", "5"}, false, false, 0, "--turnaround needs --wire"},
        {{"--wire", "--turnaround", "-1"}, false, false, 0, "expected milliseconds from 0 to 60000"},
        {{"--wire", "--turnaround", "60001"}, false, false, 0, "expected milliseconds from 0 to 60000"},
        {{"--wire", "--turnaround", "3ms"}, false, false, 0, "bad value '3ms' for --turnaround"},
        {{"--wire", "--turnaround"}, false, false, 0, "--turnaround needs a value"},
        {{"--wire=1"}, false, false, 0, "--wire takes no value"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        std::string error;
        const auto o = Parse(c.args, &error);
        // An ASSERT inside the loop ends the whole test at the first case whose acceptance is
        // wrong; the streamed error shows why.
        ASSERT_EQ(o.has_value(), c.ok) << error;
        if (o) {
            EXPECT_EQ(o->transport.wire, c.wire);
            EXPECT_EQ(o->transport.turnaroundMs, c.turnaroundMs);
        } else {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            // The message must fit on one line, whatever the fault.
            EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        }
    }
    // Usage lines in the help text start with a newline and two spaces, and the turnaround line
    // shows its default as "(default N)".
    const std::string help = HelpText();
    EXPECT_NE(help.find("\n  --wire "), std::string::npos);
    EXPECT_NE(help.find("\n  --turnaround MS "), std::string::npos);
    EXPECT_NE(help.find("(default " + std::to_string(WirePacer::kDefaultTurnaroundMs) + ")"), std::string::npos);
}

// --help and the manual page are made from the table, so an option missing
// from it would be both undocumented and refused.
TEST(SimOptions, TheTableDescribesEveryOptionInHelp) {
    const std::string help = HelpText();
    // Lists every option name that the help text must document; each one is looked up in
    // OptionTable() and then in the help.
    for (const char* name : {"--address", "--baud", "--id", "--temps", "--error-channels", "--restart-guard",
                             "--reset-guard", "--any-line", "--echo", "--link", "--reply-delay", "--split-gap",
                             "--no-reply", "--bad-crc", "--garbage", "--flood", "--log", "--help", "--version"}) {
        const auto& table = OptionTable();
        // A name missing from the table fails here, before any search in the help.
        const auto row = std::find_if(table.begin(), table.end(), [&](const OptionRow& s) { return s.name == name; });
        ASSERT_NE(row, table.end()) << name;
        SCOPED_TRACE(name);
        // The usage is built as "\n  NAME VALUE" and searched with a trailing space, so a name
        // cannot match a longer name that begins with it.
        std::string usage = "\n  " + std::string(name);
        if (!row->value.empty()) usage += " " + std::string(row->value);
        const auto at = help.find(usage + " ");
        ASSERT_NE(at, std::string::npos);
        // Every line of its text, continuation lines included, in order after it.
        std::size_t from = at;
        std::size_t line = 0;
        while (line != std::string_view::npos) {
            const auto end = row->help.find('\n', line);
            // When no newline is left, end is npos, and substr with length npos takes the rest of
            // the text.
            const std::string piece(row->help.substr(line, end == std::string_view::npos ? end : end - line));
            from = help.find(piece + "\n", from);
            EXPECT_NE(from, std::string::npos) << piece;
            line = end == std::string_view::npos ? end : end + 1;
        }
        // Either both value and expected are empty (a flag) or both are set (a valued option).
        EXPECT_EQ(row->value.empty(), row->expected.empty()) << "a valued option says what it expects";
    }
    // rfind with position 0 matches only at the start, so this is a starts-with check.
    EXPECT_EQ(help.rfind("Usage: kv27-sim", 0), 0u);
    EXPECT_NE(help.find("exit status 2"), std::string::npos);
    // --help alone parses successfully and only sets the help field.
    const auto o = Parse({"--help"});
    ASSERT_TRUE(o.has_value());
    EXPECT_TRUE(o->help);
}

}  // namespace

// The production line is off unless asked for; its options alone would do
// nothing, so each is refused without --line.
TEST(SimOptions, ProductionLine) {
    // --dwell and --gap take seconds and store milliseconds: 2.5 gives 2500 and 0.25 gives 250.
    // --line alone gives dwell 0, gap 3000 and modules 0, yet an explicit "--dwell 0" is refused.
    // --keeps-offsets takes module numbers starting at 1.
    struct Case {
        std::vector<std::string> args;
        bool ok;
        std::int64_t dwellMs, gapMs;
        int modules;
        std::set<int> keepsOffsets;
        std::string error;  // a piece of the one-line message
    };
    const Case cases[] = {
        {{"--line"}, true, 0, 3000, 0, {}, ""},
        {{"--line", "--dwell", "2.5", "--gap=0.25", "--modules", "3", "--keeps-offsets", "1,3"},
         true,
         2500,
         250,
         3,
         {1, 3},
         ""},
        {{"--gap", "1"}, false, 0, 0, 0, {}, "--gap needs --line"},
        {{"--modules", "3"}, false, 0, 0, 0, {}, "--modules needs --line"},
        {{"--line", "--dwell", "0"}, false, 0, 0, 0, {}, "bad value '0' for --dwell"},
        {{"--line", "--gap", "-1"}, false, 0, 0, 0, {}, "expected seconds from 0 to 86400"},
        {{"--line", "--modules", "0"}, false, 0, 0, 0, {}, "bad value '0' for --modules"},
        {{"--line", "--keeps-offsets", "0"}, false, 0, 0, 0, {}, "module numbers"},
        {{"--line=1"}, false, 0, 0, 0, {}, "--line takes no value"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        std::string error;
        const auto o = Parse(c.args, &error);
        ASSERT_EQ(o.has_value(), c.ok) << error;
        if (o) {
            // Every accepted case contains --line, so productionLine must be set.
            EXPECT_TRUE(o->productionLine);
            EXPECT_EQ(o->line.dwellMs, c.dwellMs);
            EXPECT_EQ(o->line.gapMs, c.gapMs);
            EXPECT_EQ(o->line.modules, c.modules);
            EXPECT_EQ(o->line.keepsOffsets, c.keepsOffsets);
            // The simulated module is module 1, so its own keepsOffsets is set exactly when 1 is
            // in the list.
            EXPECT_EQ(o->module.keepsOffsets, c.keepsOffsets.count(1) > 0) << "the first module is module 1";
        } else {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
    const std::string help = HelpText();
    EXPECT_NE(help.find("\nProduction line:\n  --line "), std::string::npos);
    EXPECT_NE(help.find("SIGUSR1 takes the module"), std::string::npos);
}

// --listen: the address as written, strictly; each option of the device
// server needs what it serves.
TEST(SimOptions, Listen) {
    // Host and port are split at the last colon, and a bracketed IPv6 host is stored without
    // brackets. The port must be plain digits from 0 to 65535; leading zeros are allowed (00502
    // gives 502), but a sign, a suffix or a sixth digit is refused. Refused too are an unbracketed
    // IPv6 address, a bracketed IPv4 address, empty parts, spaces, a leading dash and shell
    // characters. Names are kept as written.
    struct Case {
        std::vector<std::string> args;
        bool ok;
        std::string host;
        int port;
        ListenMode mode;
        std::string error;
    };
    const Case cases[] = {
        {{"--listen", "127.0.0.1:1502"}, true, "127.0.0.1", 1502, ListenMode::Raw, {}},
        {{"--listen", "localhost:0", "--listen-mode", "mbap"}, true, "localhost", 0, ListenMode::Mbap, {}},
        {{"--listen=[::1]:65535", "--listen-mode=rfc2217"}, true, "::1", 65535, ListenMode::Rfc2217, {}},
        {{"--listen", "[::]:0"}, true, "::", 0, ListenMode::Raw, {}},
        {{"--listen", "plc-7.plant.example:502"}, true, "plc-7.plant.example", 502, ListenMode::Raw, {}},
        {{"--listen", "0.0.0.0:00502"}, true, "0.0.0.0", 502, ListenMode::Raw, {}},
        {{"--listen", "127.0.0.1"}, false, {}, 0, {}, "bad value '127.0.0.1' for --listen: expected HOST:PORT"},
        {{"--listen", "127.0.0.1:"}, false, {}, 0, {}, "bad value"},
        {{"--listen", ":1502"}, false, {}, 0, {}, "bad value"},
        {{"--listen", "127.0.0.1:65536"}, false, {}, 0, {}, "bad value"},
        {{"--listen", "127.0.0.1:-1"}, false, {}, 0, {}, "bad value"},
        {{"--listen", "127.0.0.1:+1"}, false, {}, 0, {}, "bad value"},
        {{"--listen", "127.0.0.1:1502x"}, false, {}, 0, {}, "bad value"},
        {{"--listen", "127.0.0.1:100000"}, false, {}, 0, {}, "bad value"},
        {{"--listen", "::1:1502"}, false, {}, 0, {}, "bad value"},
        {{"--listen", "[::1]"}, false, {}, 0, {}, "bad value"},
        {{"--listen", "[::1]1502"}, false, {}, 0, {}, "bad value"},
        {{"--listen", "[::1]:"}, false, {}, 0, {}, "bad value"},
        {{"--listen", "[]:1502"}, false, {}, 0, {}, "bad value"},
        {{"--listen", "[127.0.0.1]:1502"}, false, {}, 0, {}, "bad value"},
        {{"--listen", "[::1:1502"}, false, {}, 0, {}, "bad value"},
        {{"--listen", "my host:1502"}, false, {}, 0, {}, "bad value"},
        {{"--listen", "-x:1502"}, false, {}, 0, {}, "bad value"},
        {{"--listen", "$(id):1502"}, false, {}, 0, {}, "bad value"},
        {{"--listen", ""}, false, {}, 0, {}, "bad value"},
        {{"--listen"}, false, {}, 0, {}, "--listen needs a value"},
        {{"--listen", "127.0.0.1:0", "--listen-mode", "tcp"}, false, {}, 0, {}, "expected one of raw, mbap, rfc2217"},
        {{"--listen-mode", "raw"}, false, {}, 0, {}, "--listen-mode needs --listen"},
        {{"--gateway-path-down"}, false, {}, 0, {}, "--gateway-path-down needs --listen"},
        {{"--listen", "127.0.0.1:0", "--gateway-timeout", "20"},
         false,
         {},
         0,
         {},
         "--gateway-timeout needs --listen-mode mbap"},
        {{"--listen", "127.0.0.1:0", "--listen-mode", "mbap", "--gateway-timeout", "0"},
         false,
         {},
         0,
         {},
         "bad value '0' for --gateway-timeout"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        std::string error;
        const auto o = Parse(c.args, &error);
        ASSERT_EQ(o.has_value(), c.ok) << error;
        if (o) {
            // Every accepted case carries --listen, so the address must be present; the mode
            // defaults to Raw.
            ASSERT_TRUE(o->listen.address.has_value());
            EXPECT_EQ(o->listen.address->host, c.host);
            EXPECT_EQ(o->listen.address->port, c.port);
            EXPECT_EQ(o->listen.mode, c.mode);
        } else {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
}

TEST(SimOptions, Gateway) {
    // In mbap mode with nothing else set, the gateway has no timeout, its path is up, and its
    // turnaround is the default.
    const auto plain = Parse({"--listen", "127.0.0.1:0", "--listen-mode", "mbap"});
    ASSERT_TRUE(plain.has_value());
    EXPECT_FALSE(plain->listen.gateway.timeoutMs.has_value());
    EXPECT_FALSE(plain->listen.gateway.pathDown);
    EXPECT_EQ(plain->listen.gateway.turnaroundMs, WirePacer::kDefaultTurnaroundMs);
    // The gateway options come before --listen and --listen-mode and are still accepted. The
    // turnaround given under --wire reaches the gateway.
    const auto set = Parse({"--gateway-timeout", "250", "--gateway-path-down", "--listen-mode", "mbap", "--listen",
                            "127.0.0.1:0", "--wire", "--turnaround", "20"});
    ASSERT_TRUE(set.has_value());
    EXPECT_EQ(set->listen.gateway.timeoutMs, 250);
    EXPECT_TRUE(set->listen.gateway.pathDown);
    EXPECT_EQ(set->listen.gateway.turnaroundMs, 20);
    // The default a scan of silent stations waits at 9600: turnaround, four characters, 5 ms.
    EXPECT_EQ(MbapGateway::DefaultTimeoutUs({9600, 10}, 3), 3000 + 4167 + 5000);
    // Without --listen, no address is set.
    EXPECT_FALSE(Parse({}).value().listen.address.has_value());
}
