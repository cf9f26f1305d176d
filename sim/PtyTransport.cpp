#include "PtyTransport.h"

#include "LineTermios.h"
#include "Module1.h"
#include "StationBus.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace kv27::sim {
namespace {

// Frames end after this much silence at least; see FrameGapMs.
constexpr std::int64_t kGapFloorMs = 20;
// Noise goes out in small slices so that answers still find room between them.
constexpr int kFloodSliceMs = 10;
// A console that stops reading must not hang the module forever.
constexpr int kWriteStallMs = 1000;
constexpr int kWaitSliceMs = 100;
constexpr std::int64_t kUsPerMs = 1000;
constexpr std::int64_t kUsPerSecond = 1000 * kUsPerMs;
constexpr long kNsPerUs = 1000;

void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

std::int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::int64_t SteadyUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

PtyTransport::PtyTransport(VirtualModule& module, TransportOptions options)
    : module_(module),
      stations_{&module},
      options_(std::move(options)),
      framer_(FrameGapMs(module.BaudRate(), kGapFloorMs)),
      noise_(options_.noiseSeed) {
    if (options_.wire) pacer_.emplace(SteadyUs, options_.turnaroundMs);
}

std::unique_ptr<PtyTransport> PtyTransport::Open(VirtualModule& module, TransportOptions options, std::string& error) {
    return Open(module, {}, std::move(options), error);
}

std::unique_ptr<PtyTransport> PtyTransport::Open(VirtualModule& module, std::vector<VirtualModule*> others,
                                                 TransportOptions options, std::string& error) {
    std::unique_ptr<PtyTransport> t(new PtyTransport(module, std::move(options)));
    t->stations_.insert(t->stations_.end(), others.begin(), others.end());
    char name[256] = {};
    if (openpty(&t->master_, &t->slave_, name, nullptr, nullptr) != 0) {
        error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
        return nullptr;
    }
    t->slavePath_ = name;
    // Raw from the start, at the module's own rate: until the console sets up the
    // line, the default line discipline would echo our answers back to us and
    // rewrite newline bytes. We keep the slave open ourselves so that the master
    // never sees a hang-up when the console closes the port, and so that the
    // settings the console makes can be read back.
    termios tio{};
    if (tcgetattr(t->slave_, &tio) == 0) {
        cfmakeraw(&tio);
        tio.c_cflag |= CLOCAL | CREAD;
        if (module.StopBitsPosition() == kStopBits2Position) tio.c_cflag |= CSTOPB;
        tcsetattr(t->slave_, TCSANOW, &tio);
    }
    // Through termios2, so that rates without a B-constant (56000) are set too.
    if (module.BaudRate() != kRateLeftUnset && !SetLineSpeed(t->slave_, module.BaudRate())) {
        error = "cannot set the pseudo-terminal to " + std::to_string(module.BaudRate()) +
                " bit/s: " + std::strerror(errno);
        return nullptr;
    }
    int wake[2];
    if (pipe(wake) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return nullptr;
    }
    t->wakeRead_ = wake[0];
    t->wakeWrite_ = wake[1];
    SetNonBlocking(t->master_);
    SetNonBlocking(t->wakeRead_);
    SetNonBlocking(t->wakeWrite_);
    fcntl(t->master_, F_SETFD, FD_CLOEXEC);
    fcntl(t->slave_, F_SETFD, FD_CLOEXEC);
    fcntl(t->wakeRead_, F_SETFD, FD_CLOEXEC);
    fcntl(t->wakeWrite_, F_SETFD, FD_CLOEXEC);
    return t;
}

PtyTransport::~PtyTransport() {
    Stop();
    for (int fd : {master_, slave_, wakeRead_, wakeWrite_}) {
        if (fd >= 0) close(fd);
    }
}

void PtyTransport::Start() {
    if (thread_.joinable()) return;
    stopping_ = false;
    thread_ = std::thread([this] {
        while (!stopping_) Step(kWaitSliceMs);
    });
}

void PtyTransport::StartMaster(VirtualMaster& master) {
    if (thread_.joinable()) return;
    stopping_ = false;
    thread_ = std::thread([this, &master] {
        while (!stopping_ && PlayExchange(master)) {
        }
    });
}

void PtyTransport::Stop() {
    if (!thread_.joinable()) return;
    stopping_ = true;
    const char b = 1;
    [[maybe_unused]] auto n = write(wakeWrite_, &b, 1);
    thread_.join();
    char drain[16];
    while (read(wakeRead_, drain, sizeof drain) > 0) {
    }
}

std::optional<LineSettings> PtyTransport::Line() const { return QueryLine(slave_); }

void PtyTransport::Step(int timeoutMs) {
    std::int64_t now = SteadyMs();
    std::int64_t wait = timeoutMs;
    if (const auto deadline = framer_.Deadline()) wait = std::min(wait, std::max<std::int64_t>(0, *deadline - now));
    if (options_.flood) wait = std::min<std::int64_t>(wait, kFloodSliceMs);

    pollfd fds[2] = {{master_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    const int ready = poll(fds, 2, static_cast<int>(wait));
    now = SteadyMs();

    if (ready > 0 && (fds[0].revents & POLLIN)) TakeFromLine(now);
    framer_.Idle(now, heard_);
    // Serving may sleep (reply delay, split gap) and hear more frames meanwhile.
    while (!heard_.empty()) {
        if (stopping_) return;
        const Bytes frame = std::move(heard_.front());
        heard_.erase(heard_.begin());
        Serve(frame);
        ++framesSeen_;
    }
    if (options_.flood) Flood(SteadyMs());
}

bool PtyTransport::TakeFromLine(std::int64_t nowMs) {
    std::uint8_t buf[512];
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return false;
    // An echoing adapter repeats each byte as it hears it, whatever the module
    // behind it makes of the line settings, so the echo comes before any answer.
    if (options_.echo && !WriteAll(buf, static_cast<std::size_t>(n))) {
        Log("=>", Bytes(buf, buf + n), "  (echo could not be written in full)");
    }
    if (pacer_) {
        pacer_->SetFormat(LineFormatNow());
        pacer_->Heard(static_cast<std::size_t>(n));
    }
    framer_.Feed({buf, static_cast<std::size_t>(n)}, nowMs, heard_);
    return true;
}

void PtyTransport::Serve(const Bytes& frame) {
    // On a cable the module acts only once the request's last character is in.
    std::int64_t replyStartUs = 0;
    if (pacer_) {
        replyStartUs = pacer_->ReplyStartUs();
        if (!SleepUntilUs(pacer_->QuietAtUs())) return;
    }
    std::optional<Bytes> reply;
    {
        std::lock_guard<std::mutex> lock(moduleMutex_);
        std::optional<LineSettings> line;
        if (!options_.anyLine) {
            // Parity cannot be compared: Linux pseudo-terminals always clear PARENB,
            // whatever the console asked for. Speed and stop bits are kept as set.
            line = Line();
            const bool heard = line && std::any_of(stations_.begin(), stations_.end(),
                                                   [&](const VirtualModule* m) { return m->Understands(*line); });
            if (!heard) {
                Log("<-", frame, "  (line settings differ from the module's: not understood)");
                return;
            }
        }
        Log("<-", frame);
        reply = AnswerOnBus(stations_, frame, line ? &*line : nullptr);
        if (!reply) return;
        if (options_.noReply) {
            for (VirtualModule* m : stations_) m->ReplySent();
            return;
        }
    }
    if (pacer_ && !SleepUntilUs(replyStartUs)) return;
    SendReply(std::move(*reply));
    std::lock_guard<std::mutex> lock(moduleMutex_);
    for (VirtualModule* m : stations_) m->ReplySent();
    // The module may now run at another rate, which changes what silence means.
    framer_.SetGap(FrameGapMs(module_.BaudRate(), kGapFloorMs));
}

bool PtyTransport::PlayExchange(VirtualMaster& master) {
    const serial::LineFormat format = LineFormatNow();
    const Bytes request = RequestFrame(master.NextRequest());
    std::optional<Bytes> reply;
    {
        std::lock_guard<std::mutex> lock(moduleMutex_);
        reply = AnswerOnBus(stations_, request, nullptr);
        for (VirtualModule* m : stations_) m->ReplySent();
    }
    std::vector<WireByte> wire;
    const std::int64_t start = std::max(SteadyUs(), nextRequestUs_);
    for (std::size_t i = 0; i < request.size(); ++i)
        wire.push_back({start + serial::WireUs(i + 1, format), request[i], 0});
    std::int64_t end = start + serial::WireUs(request.size(), format);
    if (reply) {
        const std::int64_t replyStart = end + static_cast<std::int64_t>(options_.turnaroundMs) * kUsPerMs;
        for (std::size_t i = 0; i < reply->size(); ++i)
            wire.push_back({replyStart + serial::WireUs(i + 1, format), (*reply)[i], 1});
        end = replyStart + serial::WireUs(reply->size(), format);
    }
    const MasterConfig& config = master.Config();
    if (!HandOver(wire, static_cast<std::int64_t>(config.chunkMs) * kUsPerMs)) return false;
    Log("<-", request);
    ++requestsPlayed_;
    if (reply) {
        Log("->", *reply);
        ++repliesPlayed_;
    }
    nextRequestUs_ = end + std::max(static_cast<std::int64_t>(config.intervalMs) * kUsPerMs,
                                    static_cast<std::int64_t>(serial::SilenceUs(format)));
    return true;
}

std::size_t PtyTransport::UnreadFromListener() const {
    int unread = 0;
    return ioctl(master_, FIONREAD, &unread) == 0 && unread > 0 ? static_cast<std::size_t>(unread) : 0;
}

bool PtyTransport::HandOver(const std::vector<WireByte>& bytes, std::int64_t chunkUs) {
    std::size_t from = 0;
    while (from < bytes.size()) {
        std::size_t to = from + 1;
        std::int64_t at = HandOverUs(bytes[from].doneUs, chunkUs);
        if (chunkUs > 0) {
            while (to < bytes.size() && HandOverUs(bytes[to].doneUs, chunkUs) == at) ++to;
        } else {
            // Without chunks each frame goes over whole once its last byte is in.
            while (to < bytes.size() && bytes[to].frame == bytes[from].frame) ++to;
            at = bytes[to - 1].doneUs;
        }
        if (!SleepUntilUs(at)) return false;
        Bytes piece;
        for (std::size_t i = from; i < to; ++i) piece.push_back(bytes[i].byte);
        WriteToListener(piece.data(), piece.size());
        from = to;
    }
    return true;
}

bool PtyTransport::WriteToListener(const std::uint8_t* data, std::size_t size) {
    // Far more than a listener leaves unread while it listens: nobody
    // listens, and the backlog would stall the master.
    constexpr int kMaxUnread = 2048;
    int unread = 0;
    if (ioctl(slave_, FIONREAD, &unread) == 0 && unread > kMaxUnread) tcflush(slave_, TCIFLUSH);
    return WriteAll(data, size);
}

void PtyTransport::SendReply(Bytes reply) {
    if (options_.replyDelayMs > 0) SleepMs(options_.replyDelayMs);
    if (options_.badCrc && reply.size() >= 2) reply[reply.size() - 2] ^= 0xFF;
    Bytes wire = noise_.Take(options_.garbage);
    wire.insert(wire.end(), reply.begin(), reply.end());
    bool ok = true;
    if (options_.splitGapMs > 0 && reply.size() >= 2) {
        const std::size_t first = options_.garbage + reply.size() / 2;
        ok = Transmit(wire.data(), first);
        if (ok) {
            SleepMs(options_.splitGapMs);
            ok = Transmit(wire.data() + first, wire.size() - first);
        }
    } else {
        ok = Transmit(wire.data(), wire.size());
    }
    const auto written = std::chrono::steady_clock::now();
    if (ok && options_.onReplyWritten) options_.onReplyWritten(written);
    Log("->", reply, ok ? "" : "  (could not be written in full)");
}

bool PtyTransport::WriteAll(const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(master_, data, size);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
        pollfd p{master_, POLLOUT, 0};
        if (poll(&p, 1, kWriteStallMs) <= 0) return false;
    }
    return true;
}

bool PtyTransport::Transmit(const std::uint8_t* data, std::size_t size) {
    if (!pacer_) return WriteAll(data, size);
    // Each byte is handed over when its stop bit would have reached the far end.
    const std::int64_t startUs = SteadyUs();
    for (std::size_t i = 0; i < size; ++i) {
        if (!SleepUntilUs(pacer_->ByteDoneUs(startUs, i)) || !WriteAll(data + i, 1)) return false;
    }
    return true;
}

serial::LineFormat PtyTransport::LineFormatNow() {
    // The rate and stop bits the console set on the line are what the cable
    // carries; parity is the module's, since a pseudo-terminal drops it.
    bool parity = false;
    std::uint32_t baud = 0;
    bool twoStopBits = false;
    {
        std::lock_guard<std::mutex> lock(moduleMutex_);
        parity = module_.ParityPosition() != kParityNonePosition;
        baud = module_.BaudRate();
        twoStopBits = module_.StopBitsPosition() == kStopBits2Position;
    }
    if (const auto line = Line(); line && line->baud > 0) {
        baud = line->baud;
        twoStopBits = line->twoStopBits;
    }
    return {static_cast<long>(baud), serial::CharBits(parity, twoStopBits)};
}

void PtyTransport::Flood(std::int64_t nowMs) {
    std::uint32_t baud = 0;
    {
        std::lock_guard<std::mutex> lock(moduleMutex_);
        baud = module_.BaudRate();
    }
    if (floodStartMs_ < 0) floodStartMs_ = nowMs;
    // One 10-bit character per ten bit times at the module's rate.
    const std::uint64_t due = static_cast<std::uint64_t>(nowMs - floodStartMs_) * baud / 10000u + 1;
    if (due > floodSent_) {
        // Noise nobody reads is lost, as on a real line: never catch up later, and
        // do not pile up more than a second of it for a console that opens later.
        int unread = 0;
        const bool backlog = ioctl(slave_, FIONREAD, &unread) == 0 && unread > static_cast<int>(baud / 10);
        if (floodPending_.empty() && !backlog) {
            floodPending_ = noise_.Take(static_cast<std::size_t>(std::min<std::uint64_t>(due - floodSent_, 256)));
        }
        floodSent_ = due;
    }
    // Bytes already drawn are sent in order, so the stream stays as generated.
    if (floodPending_.empty()) return;
    const ssize_t n = write(master_, floodPending_.data(), floodPending_.size());
    if (n > 0) floodPending_.erase(floodPending_.begin(), floodPending_.begin() + n);
}

void PtyTransport::SleepMs(int ms) { SleepUntilUs(SteadyUs() + static_cast<std::int64_t>(ms) * kUsPerMs); }

bool PtyTransport::SleepUntilUs(std::int64_t untilUs) {
    // With an echo, bytes the console sends meanwhile must still come back at once.
    bool listen = options_.echo;
    for (std::int64_t left = untilUs - SteadyUs(); left > 0; left = untilUs - SteadyUs()) {
        pollfd fds[2] = {{wakeRead_, POLLIN, 0}, {master_, POLLIN, 0}};
        // Microseconds: at 115200 bit/s a character lasts less than one.
        const timespec wait{static_cast<time_t>(left / kUsPerSecond),
                            static_cast<long>(left % kUsPerSecond) * kNsPerUs};
        const int ready = ppoll(fds, listen ? 2 : 1, &wait, nullptr);
        if (ready < 0 && errno != EINTR) return false;
        if (ready <= 0) continue;
        if (fds[0].revents & POLLIN) return false;  // stopping
        if (listen && fds[1].revents && !TakeFromLine(SteadyMs())) listen = false;
    }
    return !stopping_;
}

void PtyTransport::Log(const char* direction, const Bytes& frame, const char* note) const {
    if (!options_.log) return;
    std::fprintf(stderr, "%s %s%s\n", direction, GetHEXString(frame).c_str(), note);
    std::fflush(stderr);
}

}  // namespace kv27::sim
