// The kv27-sim program itself, on the pseudo-terminal it makes.

#include "CustomSpeed.h"
#include "LineClient.h"
#include "RegisterMap.h"
#include "WirePacer.h"
#include "serial/WireTime.h"

#include <gtest/gtest.h>

#include <csignal>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>

// Declared for posix_spawn, which hands it to the child so the program runs with the test's own
// environment.
extern char** environ;

using namespace kv27;

namespace {

// Runs the program as a child with its standard input, output and error on pipes. A value of -1 in
// pid or in a descriptor means nothing is held, and TearDown releases whatever is still held.
struct SimProcess : ::testing::Test {
    pid_t pid = -1;
    int out = -1;
    int err = -1;
    int in = -1;  // the program's standard input
    std::string link;
    // First line the program printed, taken as the device path; with --help it holds the usage
    // line instead.
    std::string slave;

    void SetUp() override {
        // Named after this test process's pid so two test binaries running at once do not share a
        // link; any link left from an earlier run is removed before the test.
        link = (std::filesystem::temp_directory_path() / ("kv27-sim-test-" + std::to_string(getpid()))).string();
        std::filesystem::remove(link);
    }

    // Starts the program and waits for the device line; false if it did not come.
    bool Start(std::vector<std::string> args) {
        int outPipe[2], errPipe[2], inPipe[2];
        if (pipe(outPipe) != 0 || pipe(errPipe) != 0 || pipe(inPipe) != 0) return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child reads the input pipe as standard input and must not keep its write end, or
        // closing `in` here would never give it end of input.
        posix_spawn_file_actions_adddup2(&actions, inPipe[0], STDIN_FILENO);
        posix_spawn_file_actions_addclose(&actions, inPipe[1]);
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, outPipe[0]);
        posix_spawn_file_actions_addclose(&actions, errPipe[0]);
        // argv[0] is the program's path; data() gives a writable char* from each string in C++17,
        // which posix_spawn's argv needs.
        args.insert(args.begin(), KV27_SIM_PATH);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const int rc = posix_spawn(&pid, KV27_SIM_PATH, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        // The parent drops the child's ends, so reads on out and err reach end of file once the
        // program exits; ReadLine and ReadAll rely on that to return.
        close(outPipe[1]);
        close(errPipe[1]);
        close(inPipe[0]);
        // Starting again gets a fresh input pipe, so the previous write end is closed first.
        if (in >= 0) close(in);
        in = inPipe[1];
        out = outPipe[0];
        err = errPipe[0];
        if (rc != 0) {
            pid = -1;
            return false;
        }
        // Blocks until the program prints a line or exits; an exit before any line leaves an empty
        // string, hence false.
        slave = ReadLine(out);
        return !slave.empty();
    }

    // Reads one byte at a time so nothing past the newline is taken from the pipe, leaving later
    // lines for later calls; the newline itself is dropped.
    static std::string ReadLine(int fd) {
        std::string line;
        char c;
        while (read(fd, &c, 1) == 1 && c != '\n') line.push_back(c);
        return line;
    }

    // Reads until end of file, so it returns only after the program has closed its end, normally
    // by exiting.
    static std::string ReadAll(int fd) {
        std::string text;
        char buf[512];
        ssize_t n;
        while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
        return text;
    }

    // Exit status after SIGTERM, or -1 when it did not exit normally.
    int Terminate() {
        if (pid < 0) return -1;
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        // Tests expect 0, which means the program catches SIGTERM and exits itself; death by the
        // signal gives -1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // For a program that ends on its own, as after bad options or --help.
    int Wait() {
        int status = 0;
        waitpid(pid, &status, 0);
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    void TearDown() override {
        // A test that failed midway may leave the program running; SIGKILL and the wait reap it so
        // no child outlives the test.
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (out >= 0) close(out);
        if (err >= 0) close(err);
        if (in >= 0) close(in);
        std::filesystem::remove(link);
    }
};

TEST_F(SimProcess, ServesOnItsPtyAndCleansUpOnSigterm) {
    // 4660 is 0x1234, answered as bytes 12 34. Temperatures go in tenths: 21.5 gives 215 = 0x00D7
    // and -0.1 gives -1 = 0xFFFF, while the third channel reads F8 00 instead of 0 under
    // --error-channels 3.
    ASSERT_TRUE(Start({"--link", link, "--id", "4660", "--temps", "21.5,0,0,-0.1", "--error-channels", "3", "--log"}));
    EXPECT_EQ(slave.rfind("/dev/", 0), 0u) << slave;
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), slave);
    {
        // The client closes the line at the end of this block, before the program is told to stop.
        LineClient line(link);
        ASSERT_TRUE(line.IsOpen());
        ASSERT_TRUE(line.Configure(B9600));
        ASSERT_TRUE(line.Send(ReadIdText(1)));
        EXPECT_EQ(line.ReplyText(), WithCrc("01 03 02 12 34"));
        ASSERT_TRUE(line.Send(ReadAllTemperaturesText(0)));
        EXPECT_EQ(line.ReplyText(), WithCrc("01 03 08 00 D7 00 00 F8 00 FF FF"));
        // Register 0 is not served: the answer carries 0x83, which is function 0x03 with its top
        // bit set, followed by code 02.
        ASSERT_TRUE(line.Send("01 03 00 00 00 01"));
        EXPECT_EQ(line.ReplyText(), WithCrc("01 83 02"));
    }
    EXPECT_EQ(Terminate(), 0);
    EXPECT_FALSE(std::filesystem::is_symlink(link));
    const std::string log = ReadAll(err);
    // With --log each frame is written to standard error as spaced hex, received ones after "<-"
    // and sent ones after "->".
    EXPECT_NE(log.find("<- 01 03 00 21 00 01 D4 00"), std::string::npos) << log;
    EXPECT_NE(log.find("-> " + WithCrc("01 03 02 12 34")), std::string::npos) << log;
}

// The bath follows standard input while the module serves: each line is
// acknowledged on standard output once every channel reads it.
TEST_F(SimProcess, BathFromStandardInput) {
    // --bath 0 starts every channel at 0.0, --gain 2=0.5 applies +0.5 % to channel 2 only, and two
    // stations listen at addresses 1 and 2.
    ASSERT_TRUE(Start({"--bath", "0", "--gain", "2=0.5", "--address", "1,2"}));
    LineClient line(slave);
    ASSERT_TRUE(line.Configure(B9600));
    ASSERT_TRUE(line.Send(ReadAllTemperaturesText(1)));
    EXPECT_EQ(line.ReplyText(), WithCrc("01 03 08 00 00 00 00 00 00 00 00"));
    // "hot" is not a number: it is reported on standard error and not acknowledged, so only two
    // lines come back.
    const std::string lines = "100\nhot\n50.0\n";
    ASSERT_EQ(write(in, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    EXPECT_EQ(ReadLine(out), "bath 100.0");
    EXPECT_EQ(ReadLine(out), "bath 50.0");
    // 50.0 °C, channel 2 with +0.5 %: 50.25, to 50.3. Both stations sit in the bath.
    ASSERT_TRUE(line.Send(ReadAllTemperaturesText(1)));
    // 50.0 is 500 = 0x01F4 on channels 1, 3 and 4; 50.3 is 503 = 0x01F7 on channel 2.
    EXPECT_EQ(line.ReplyText(), WithCrc("01 03 08 01 F4 01 F7 01 F4 01 F4"));
    ASSERT_TRUE(line.Send(ReadAllTemperaturesText(2)));
    EXPECT_EQ(line.ReplyText(), WithCrc("02 03 08 01 F4 01 F7 01 F4 01 F4"));
    // The end of standard input leaves the bath as it is and the module serving.
    close(in);
    in = -1;
    ASSERT_TRUE(line.Send(ReadIdText(2)));
    EXPECT_FALSE(line.ReplyText().empty());
    EXPECT_EQ(Terminate(), 0);
    EXPECT_NE(ReadAll(err).find("not a bath temperature: 'hot'"), std::string::npos);
}

TEST_F(SimProcess, StartsAtTheGivenRateAndAddress) {
    // The client must also be at 115200 to be heard; the baud register then reads 0x000B and the
    // address register 9.
    ASSERT_TRUE(Start({"--baud", "115200", "--address", "9"}));
    LineClient line(slave);
    ASSERT_TRUE(line.Configure(B115200));
    ASSERT_TRUE(line.Send(ReadStationAddressText(9)));
    EXPECT_EQ(line.ReplyText(), WithCrc("09 03 02 00 09"));
    ASSERT_TRUE(line.Send(ReadBaudRateText(9)));
    EXPECT_EQ(line.ReplyText(), WithCrc("09 03 02 00 0B"));
    EXPECT_EQ(Terminate(), 0);
}

// The console opens 56000 as serial libraries do on Linux: termios2 with BOTHER.
TEST_F(SimProcess, EchoAndCustomRate) {
    struct Case {
        std::vector<std::string> args;
        std::uint32_t rate;
        bool echo;
    };
    const Case cases[] = {
        {{"--baud", "56000"}, 56000, false},
        {{"--echo"}, 9600, true},
        {{"--echo", "--baud=56000"}, 56000, true},
    };
    for (const auto& c : cases) {
        // Labels the case by its first and last argument, e.g. "--echo --baud=56000".
        SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args.back() : ""));
        std::vector<std::string> args = c.args;
        // A fixed ID makes the reply fixed: 12 34.
        args.insert(args.end(), {"--id", "4660"});
        ASSERT_TRUE(Start(args));
        {
            LineClient line(slave);
            ASSERT_TRUE(line.Configure(B9600));
            // The line opens at 9600 and is then moved to the case's rate.
            ASSERT_TRUE(SetCustomSpeed(line.Fd(), c.rate));
            ASSERT_TRUE(line.Send(ReadIdText(1)));
            const std::string reply = WithCrc("01 03 02 12 34");
            const std::string expected = c.echo ? WithCrc(ReadIdText(1)) + " " + reply : reply;
            // With echo the line carries the 8-byte request back before the 7-byte reply, so 15
            // bytes are read instead of 7.
            EXPECT_EQ(GetHEXString(line.Read(c.echo ? 15 : 7)), expected);
        }
        EXPECT_EQ(Terminate(), 0);
        // Each Start makes new pipes; the old ends are closed and marked -1 so TearDown does not
        // close them again.
        close(out);
        close(err);
        out = err = -1;
    }
}

// With --wire an exchange takes at least what a cable needs: the request's
// characters, the turnaround, the answer's characters. Only a lower bound is
// asserted; how close it comes is a benchmark's business.
TEST_F(SimProcess, WirePacesAnExchangeLikeACable) {
    struct Case {
        std::vector<std::string> args;
        std::int64_t turnaroundUs;
    };
    const Case cases[] = {
        {{"--wire"}, kv27::sim::WirePacer::kDefaultTurnaroundMs * 1000LL},
        {{"--wire", "--turnaround", "40"}, 40000},
    };
    // No parity and one stop bit: 10 bits a character, about 1042 us each at 9600.
    const serial::LineFormat format{9600, serial::CharBits(false, false)};
    constexpr std::size_t kRequestBytes = 8;
    // 3 header bytes, four two-byte readings and 2 CRC bytes.
    constexpr std::size_t kReplyBytes = 13;  // four temperatures
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        ASSERT_TRUE(Start(c.args));
        {
            LineClient line(slave);
            ASSERT_TRUE(line.Configure(B9600));
            // Timing starts before the request is sent, so it covers request, turnaround and
            // answer.
            const auto start = std::chrono::steady_clock::now();
            ASSERT_TRUE(line.Send(ReadAllTemperaturesText(0)));
            const Bytes reply = line.ReadReply();
            const auto took =
                std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
            ASSERT_EQ(reply.size(), kReplyBytes) << GetHEXString(reply);
            EXPECT_EQ(GetHEXString(reply).rfind("01 03 08", 0), 0u);
            const std::int64_t wireUs =
                serial::WireUs(kRequestBytes, format) + c.turnaroundUs + serial::WireUs(kReplyBytes, format);
            EXPECT_GE(took.count(), wireUs);
        }
        EXPECT_EQ(Terminate(), 0);
        close(out);
        close(err);
        out = err = -1;
    }
}

TEST_F(SimProcess, BadOptionsExitWithStatus2) {
    // An unknown option, a rate the program refuses, and --temps without its value.
    const std::vector<std::vector<std::string>> cases = {{"--nope"}, {"--baud", "1000"}, {"--temps"}};
    for (const auto& args : cases) {
        // Start fails because the program exits before printing a device line.
        EXPECT_FALSE(Start(args)) << args[0];
        EXPECT_EQ(Wait(), 2) << args[0];
        EXPECT_NE(ReadAll(err).find("kv27-sim: "), std::string::npos);
        close(out);
        close(err);
        out = err = -1;
    }
}

TEST_F(SimProcess, HelpExitsZero) {
    Start({"--help"});  // the first line of help is read as if it were the device
    EXPECT_EQ(slave.rfind("Usage: kv27-sim", 0), 0u) << slave;
    const std::string rest = ReadAll(out);
    // The rest of the help must still name --restart-guard.
    EXPECT_NE(rest.find("--restart-guard"), std::string::npos);
    EXPECT_EQ(Wait(), 0);
}

TEST_F(SimProcess, ReplacesAStaleLinkButNotAFile) {
    // A dangling link is replaced by one to the new device.
    std::filesystem::create_symlink("/nonexistent", link);
    ASSERT_TRUE(Start({"--link", link}));
    EXPECT_EQ(std::filesystem::read_symlink(link).string(), slave);
    EXPECT_EQ(Terminate(), 0);
    close(out);
    close(err);
    out = err = -1;
    { std::ofstream(link) << "keep me"; }
    EXPECT_FALSE(Start({"--link", link}));
    EXPECT_EQ(Wait(), 1);
    EXPECT_TRUE(std::filesystem::is_regular_file(link));
}

}  // namespace

namespace {

// An end-of-line station: SIGUSR1 takes the module away, the next comes from
// the box with the next ID after the gap; the program says each change.
TEST_F(SimProcess, ALineOfModulesComesAndGoesOnSigusr1) {
    // Two modules in turn, IDs counting up from 4660, with --gap 0.2 between one leaving and the
    // next arriving.
    ASSERT_TRUE(Start({"--line", "--id", "4660", "--gap", "0.2", "--modules", "2"}));
    LineClient line(slave);
    ASSERT_TRUE(line.Configure(B9600));
    // Moving the first module to address 7 shows that whatever later answers at address 1 is a
    // fresh module.
    ASSERT_TRUE(line.Send(WriteStationAddressText(1, 7)));
    EXPECT_EQ(line.ReplyText(), WithCrc("01 06 00 01 00 07"));
    ASSERT_TRUE(line.Send(ReadIdText(7)));
    EXPECT_EQ(line.ReplyText(), WithCrc("07 03 02 12 34"));
    kill(pid, SIGUSR1);
    // ReadLine blocks until the program reports each change, so the next request reaches the new
    // module.
    EXPECT_EQ(ReadLine(out), "module 1 removed");
    EXPECT_EQ(ReadLine(out), "module 2 plugged: ID 4661");
    ASSERT_TRUE(line.Send(ReadIdText(1)));
    EXPECT_EQ(line.ReplyText(), WithCrc("01 03 02 12 35")) << "at the factory's station, with the next ID";
    kill(pid, SIGUSR1);
    EXPECT_EQ(ReadLine(out), "module 2 removed");
    ASSERT_TRUE(line.Send(ReadIdText(0)));
    EXPECT_EQ(line.ReplyText(), "") << "the last of --modules is gone: the line stays silent";
    EXPECT_EQ(Terminate(), 0);
}

}  // namespace
