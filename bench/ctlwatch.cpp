// kv27-ctl watch back to back (--interval 0) at 115200 bit/s against
// kv27-sim --wire --drift, for a minute: readings per second against what the
// wire allows, and every reading checked against the answer the module sent.
// The simulator's --log writes each answer as frame text; the readings
// kv27-ctl printed must be those answers, in order, one for one. The watch
// ends with SIGINT, as a user's Ctrl+C, and must then exit 0.
//
// What the wire allows: one cycle is the request and the reply on the wire
// (8 + 13 characters), the module's turnaround, and the 3.5-character
// silence that ends each of the two frames.
#include "BenchSupport.h"
#include "ChildProcess.h"

#include "protocol/RegisterMap.h"
#include "serial/WireTime.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <array>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

namespace {

constexpr long kBaud = 115200;
constexpr std::size_t kRequestBytes = 8;
constexpr std::size_t kReplyBytes = 13;
constexpr int kTurnaroundMs = 3;  // kv27-sim --wire's default
constexpr double kGoalShare = 0.8;
constexpr const char* kDriftSeed = "27";
constexpr int kStartMs = 10000;
constexpr int kEndMs = 5000;
constexpr int kStepMs = 10;

using Reading = std::array<std::optional<long>, 4>;  // tenths; none: the module's error mark

std::vector<std::string> Lines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The simulator's "-> 01 03 08 ..." lines: the answers to reads of four registers.
std::vector<Reading> Answers(const std::string& logPath) {
    std::vector<Reading> answers;
    for (const std::string& line : Lines(logPath)) {
        if (line.rfind("-> ", 0) != 0) continue;
        std::istringstream hex(line.substr(3));
        Bytes frame;
        for (std::string byte; hex >> byte && byte.size() == 2;)
            frame.push_back(static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16)));
        if (frame.size() != kReplyBytes || frame[1] != 0x03 || frame[2] != 8) continue;
        Reading r;
        for (int ch = 1; ch <= 4; ++ch) {
            const auto v = kv27::SignedAt(frame, kv27::ChannelValueHigh(ch));
            if (v && !kv27::IsTemperatureError(*v)) r[static_cast<std::size_t>(ch - 1)] = *v;
        }
        answers.push_back(r);
    }
    return answers;
}

struct Watched {
    std::vector<Reading> readings;
    std::vector<qint64> times;  // each reading's request, ms since the epoch
    int failed = 0;             // entries with an error instead of temperatures
    bool ended = false;         // its watch_end line came
};

Watched Printed(const std::string& outPath) {
    Watched w;
    for (const std::string& line : Lines(outPath)) {
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
        if (o.value(QStringLiteral("event")).toString() == QStringLiteral("watch_end")) {
            w.ended = true;
            continue;
        }
        if (o.contains(QStringLiteral("error"))) {
            ++w.failed;
            continue;
        }
        const QJsonArray t = o.value(QStringLiteral("temperatures")).toArray();
        if (t.size() != 4) continue;
        Reading r;
        for (int i = 0; i < 4; ++i)
            if (!t[i].isNull()) r[static_cast<std::size_t>(i)] = std::lround(t[i].toDouble() * 10);
        w.readings.push_back(r);
        w.times.push_back(
            QDateTime::fromString(o.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs).toMSecsSinceEpoch());
    }
    return w;
}

bool WaitForLine(const std::string& path, std::string& line) {
    for (int waited = 0; waited < kStartMs; waited += kStepMs) {
        std::ifstream in(path);
        if (std::getline(in, line) && !in.eof()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(kStepMs));
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    const long seconds = bench::Option(argc, argv, "seconds", 60);
    QTemporaryDir dir;
    const std::string base = dir.path().toStdString();
    const std::string simOut = base + "/sim.out", simLog = base + "/sim.log";
    const std::string ctlOut = base + "/ctl.out", ctlErr = base + "/ctl.err";

    const serial::LineFormat format{kBaud, serial::CharBits(false, false)};
    const double cycleMs =
        static_cast<double>(serial::WireUs(kRequestBytes + kReplyBytes, format) + 2 * serial::SilenceUs(format)) /
            1000.0 +
        kTurnaroundMs;
    const double allowed = 1000.0 / cycleMs;
    const std::string row = "kv27-ctl watch --interval 0 at 115200 bit/s, " + std::to_string(seconds) + " s";
    const std::string goal = "readings/s >= 80 % of 1000 / (wire of 8 + 13 bytes + turnaround 3 + 2 x 3.5-char " +
                             std::string("silence) = ") + bench::Fixed(kGoalShare * allowed, 1) +
                             "; 0 misread; exit 0 on SIGINT";

    bench::Child sim;
    std::string device;
    if (!sim.Start({KV27_SIM_PATH, "--wire", "--baud", std::to_string(kBaud), "--drift", kDriftSeed, "--log"}, simOut,
                   simLog) ||
        !WaitForLine(simOut, device)) {
        std::fprintf(stderr, "ctlwatch: kv27-sim did not start\n");
        bench::PrintResult(row, "kv27-sim did not start", goal, false);
        return 0;
    }
    bench::Child ctl;
    if (!ctl.Start(
            {KV27_CTL_PATH, "--port", device, "--baud", std::to_string(kBaud), "--interval", "0", "--json", "watch"},
            ctlOut, ctlErr)) {
        bench::PrintResult(row, "kv27-ctl did not start", goal, false);
        return 0;
    }
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    ctl.Signal(SIGINT);
    const int exitCode = ctl.Wait(kEndMs);
    sim.Signal(SIGTERM);
    sim.Wait(kEndMs);

    const Watched w = Printed(ctlOut);
    const std::vector<Reading> answers = Answers(simLog);
    // One for one, in order: a reading that is not the answer at its place,
    // and any answer without a reading or reading without an answer.
    long misread = 0;
    const std::size_t both = std::min(w.readings.size(), answers.size());
    for (std::size_t i = 0; i < both; ++i)
        if (w.readings[i] != answers[i]) ++misread;
    const long unmatched = static_cast<long>(std::max(w.readings.size(), answers.size()) - both);
    const double spanS = w.times.size() > 1 ? static_cast<double>(w.times.back() - w.times.front()) / 1000.0 : 0.0;
    const double rate = spanS > 0 ? static_cast<double>(w.times.size() - 1) / spanS : 0.0;
    std::fprintf(stderr,
                 "ctlwatch: %zu readings over %.2f s (%.1f/s; the wire allows %.1f/s, cycle %.3f ms), %d failed, "
                 "%zu answers logged, %ld misread, %ld without a partner; exit %d on SIGINT, watch_end %s\n",
                 w.readings.size(), spanS, rate, allowed, cycleMs, w.failed, answers.size(), misread, unmatched,
                 exitCode, w.ended ? "printed" : "MISSING");
    for (const std::string& line : Lines(ctlErr)) std::fprintf(stderr, "ctlwatch: kv27-ctl said: %s\n", line.c_str());

    const bool met = exitCode == 0 && w.ended && w.readings.size() > 1 && misread == 0 && unmatched == 0 &&
                     w.failed == 0 && rate >= kGoalShare * allowed;
    std::string measured = bench::Fixed(rate, 1) + " readings/s (" + bench::Fixed(100 * rate / allowed, 0) + " % of " +
                           bench::Fixed(allowed, 1) + "), " + std::to_string(w.readings.size()) + " readings, " +
                           std::to_string(misread + unmatched) + " misread";
    if (w.failed) measured += ", " + std::to_string(w.failed) + " failed";
    measured += "; exit " + std::to_string(exitCode) + " on SIGINT";
    bench::PrintResult(row, measured, goal, met);
    return 0;
}
