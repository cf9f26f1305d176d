#pragma once

// Serves a VirtualModule on a pseudo-terminal: the console opens the slave
// side as if it were a serial port. Usable as a background thread or stepped
// from a test's own loop.

#include "Bytes.h"
#include "LineNoise.h"
#include "RtuFramer.h"
#include "VirtualMaster.h"
#include "VirtualModule.h"
#include "WirePacer.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kv27::sim {

struct TransportOptions {
    bool anyLine = false;     // answer whatever speed and stop bits the line has
    bool echo = false;        // every byte from the console goes straight back, before any answer
    int replyDelayMs = 0;     // wait before answering
    int splitGapMs = 0;       // > 0: the reply goes out in two pieces with this pause
    bool noReply = false;     // act on requests but never answer
    bool badCrc = false;      // answers carry a wrong CRC
    std::size_t garbage = 0;  // noise bytes sent right before each answer
    bool flood = false;       // noise on the line all the time, at the module's rate
    bool log = false;         // each request and answer as frame text on stderr
    bool wire = false;        // requests and answers take their time on the line, as on a cable
    int turnaroundMs = WirePacer::kDefaultTurnaroundMs;  // with wire: from a request's end to the answer
    std::uint32_t noiseSeed = 0x4B5627u;
    // Called right after the last byte of each answer was written.
    std::function<void(std::chrono::steady_clock::time_point)> onReplyWritten;
};

class PtyTransport {
public:
    // The console does not support 43000 bit/s, so the line is never set up for
    // it: a module started there waits on a line left at the pseudo-terminal's
    // own speed.
    static constexpr std::uint32_t kRateLeftUnset = 43000;

    // Opens a new pseudo-terminal; nullptr with the reason in `error` on failure.
    static std::unique_ptr<PtyTransport> Open(VirtualModule& module, TransportOptions options, std::string& error);
    // Several modules on the one line: `module` sets the line's rate and is the
    // one WithModule reaches; every station hears every request.
    static std::unique_ptr<PtyTransport> Open(VirtualModule& module, std::vector<VirtualModule*> others,
                                              TransportOptions options, std::string& error);
    ~PtyTransport();
    PtyTransport(const PtyTransport&) = delete;
    PtyTransport& operator=(const PtyTransport&) = delete;

    const std::string& SlavePath() const { return slavePath_; }

    // Waits up to timeoutMs for the line and answers every request completed meanwhile.
    void Step(int timeoutMs);

    // Serves from a background thread until Stop() or destruction.
    void Start();
    // Plays `master` instead of serving one, from a background thread until
    // Stop(): its requests and the modules' replies go to whoever listens on
    // the pseudo-terminal, paced as on a cable. The master outlives the transport's thread.
    void StartMaster(VirtualMaster& master);
    void Stop();

    // Frames the virtual master and the modules have put on the line.
    std::uint64_t RequestsPlayed() const { return requestsPlayed_; }
    std::uint64_t RepliesPlayed() const { return repliesPlayed_; }
    // Bytes the listener wrote to the line, which a virtual master never reads:
    // a listener that only listens leaves none.
    std::size_t UnreadFromListener() const;

    // Complete frames taken from the line so far, answered or not.
    std::uint64_t FramesSeen() const { return framesSeen_; }

    // What the console last set on its side of the line.
    std::optional<LineSettings> Line() const;

    // Runs f on the module while the server cannot touch it.
    template <class F>
    auto WithModule(F&& f) {
        std::lock_guard<std::mutex> lock(moduleMutex_);
        return f(module_);
    }

private:
    PtyTransport(VirtualModule& module, TransportOptions options);
    // Reads what the console sent, echoes it if asked and frames it; false when nothing came.
    bool TakeFromLine(std::int64_t nowMs);
    void Serve(const Bytes& frame);
    // One request of the virtual master and its reply; false once stopping.
    bool PlayExchange(VirtualMaster& master);
    struct WireByte {
        std::int64_t doneUs;  // its last bit is in
        std::uint8_t byte;
        int frame;  // 0 the request, 1 the reply
    };
    // The bytes handed over as the listener's adapter does.
    bool HandOver(const std::vector<WireByte>& bytes, std::int64_t chunkUs);
    // What nobody reads is lost, as on a real line: never a stalled master.
    bool WriteToListener(const std::uint8_t* data, std::size_t size);
    void SendReply(Bytes reply);
    bool WriteAll(const std::uint8_t* data, std::size_t size);
    // WriteAll, or with wire one byte per character time from now.
    bool Transmit(const std::uint8_t* data, std::size_t size);
    serial::LineFormat LineFormatNow();
    void Flood(std::int64_t nowMs);
    void Log(const char* direction, const Bytes& frame, const char* note = "") const;
    void SleepMs(int ms);
    // False when stopping cut the wait short.
    bool SleepUntilUs(std::int64_t untilUs);

    VirtualModule& module_;
    std::vector<VirtualModule*> stations_;  // module_ first
    TransportOptions options_;
    std::mutex moduleMutex_;
    int master_ = -1;
    int slave_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::string slavePath_;
    RtuFramer framer_;
    std::optional<WirePacer> pacer_;  // only with wire
    std::vector<Bytes> heard_;        // complete frames not yet served
    LineNoise noise_;
    std::int64_t floodStartMs_ = -1;
    std::uint64_t floodSent_ = 0;
    Bytes floodPending_;
    std::atomic<bool> stopping_{false};
    std::atomic<std::uint64_t> framesSeen_{0};
    std::atomic<std::uint64_t> requestsPlayed_{0};
    std::atomic<std::uint64_t> repliesPlayed_{0};
    std::int64_t nextRequestUs_ = 0;
    std::thread thread_;
};

std::int64_t SteadyMs();
std::int64_t SteadyUs();

}  // namespace kv27::sim
