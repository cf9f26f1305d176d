/*
 * Serves one serial device over TCP. It listens on each address getaddrinfo gives, takes one
 * client at a time, opens the pseudo-terminal line afresh for each client, and passes bytes both
 * ways through a BridgeMode chosen by ListenMode. A thread started by Start runs a ppoll loop
 * until Stop writes to a wake pipe. Bytes that cannot be written at once wait in toLine_ and
 * toClient_ until Deliver flushes them, and the mode's deadline bounds the poll wait so that Due
 * runs on time.
 */
#include "NetListener.h"

#include "ComPortServer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace kv27::sim {
namespace {

constexpr int kBacklog = 4;
constexpr std::size_t kReadChunk = 4096;
// What a connected client may still have in flight when the next connects.
constexpr int kDrainReads = 64;
// A client that stops reading: the line is left unread beyond this, as a
// device server's buffer fills, rather than the simulator's memory.
constexpr std::size_t kMaxPendingToClient = 64 * 1024;
constexpr int kIdleWaitMs = 1000;
constexpr std::int64_t kUsPerMs = 1000;
constexpr long kNsPerUs = 1000;
constexpr std::int64_t kUsPerSecond = 1000000;

// steady_clock, so a change of the wall clock does not move deadlines.
std::int64_t NowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// HOST:PORT of a socket address, numerically.
std::string Numeric(const sockaddr* address, socklen_t length) {
    char host[NI_MAXHOST] = {};
    char port[NI_MAXSERV] = {};
    if (getnameinfo(address, length, host, sizeof host, port, sizeof port, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return "?";
    // atoi reads the numeric service; HostPort puts an IPv6 host in brackets.
    return HostPort(host, static_cast<std::uint16_t>(std::atoi(port)));
}

// Only IPv4 and IPv6 addresses get a port; any other family is left alone.
void SetPort(sockaddr* address, std::uint16_t port) {
    if (address->sa_family == AF_INET) reinterpret_cast<sockaddr_in*>(address)->sin_port = htons(port);
    if (address->sa_family == AF_INET6) reinterpret_cast<sockaddr_in6*>(address)->sin6_port = htons(port);
}

}  // namespace

// The return after the switch covers values outside the enum.
std::string_view ModeName(ListenMode mode) {
    switch (mode) {
        case ListenMode::Raw: return "raw";
        case ListenMode::Mbap: return "mbap";
        case ListenMode::Rfc2217: return "rfc2217";
    }
    return "raw";
}

NetListener::NetListener(ListenOptions options, std::string device)
    : options_(std::move(options)), device_(std::move(device)) {}

std::unique_ptr<NetListener> NetListener::Open(const ListenOptions& options, const std::string& device,
                                               std::string& error, Failure& failure) {
    // Starts as Listen, so each early return that does not set it reports a listening failure;
    // only success sets None.
    failure = Failure::Listen;
    std::unique_ptr<NetListener> l(new NetListener(options, device));
    {
        // The line is opened here only to read the settings each client starts from; Accept opens
        // it again for each client.
        const auto line = PtyLine::Open(device, error);
        if (!line) return nullptr;
        const auto settings = line->Settings();
        if (settings) l->configured_ = *settings;
    }
    // options.address must hold a value.
    const ListenAddress& where = *options.address;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (const int rc = getaddrinfo(where.host.c_str(), std::to_string(where.port).c_str(), &hints, &found); rc != 0) {
        error = "cannot listen on " + HostPort(where.host, where.port) + ": " + gai_strerror(rc);
        failure = Failure::Address;
        return nullptr;
    }
    std::uint16_t port = where.port;
    std::string firstError;
    for (addrinfo* a = found; a; a = a->ai_next) {
        const int fd = socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        const int on = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        // Each family on its own socket, so that both can have the one port.
        if (a->ai_family == AF_INET6) setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
        SetPort(a->ai_addr, port);
        sockaddr_storage bound{};
        socklen_t length = sizeof bound;
        // Only the first failure is kept for the message.
        if (bind(fd, a->ai_addr, a->ai_addrlen) != 0 || listen(fd, kBacklog) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
            if (firstError.empty())
                firstError = "cannot listen on " + Numeric(a->ai_addr, a->ai_addrlen) + ": " + std::strerror(errno);
            close(fd);
            continue;
        }
        const std::string endpoint = Numeric(reinterpret_cast<sockaddr*>(&bound), length);
        // An endpoint already listened on does not get a second socket.
        if (std::find(l->endpoints_.begin(), l->endpoints_.end(), endpoint) != l->endpoints_.end()) {
            close(fd);
            continue;
        }
        // The port is the text after the last colon. Example: "[::1]:40000" gives 40000, because
        // the colons inside the brackets come before it.
        port = static_cast<std::uint16_t>(std::atoi(endpoint.substr(endpoint.rfind(':') + 1).c_str()));
        l->listeners_.push_back(fd);
        l->endpoints_.push_back(endpoint);
    }
    freeaddrinfo(found);
    // Fails only when no address could be listened on.
    if (l->listeners_.empty()) {
        error = firstError.empty() ? "cannot listen on " + HostPort(where.host, where.port) : firstError;
        return nullptr;
    }
    // The wake pipe lets Stop interrupt ppoll; its read end is always the first poll entry.
    int wake[2];
    if (pipe2(wake, O_NONBLOCK | O_CLOEXEC) != 0) {
        error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return nullptr;
    }
    l->wakeRead_ = wake[0];
    l->wakeWrite_ = wake[1];
    failure = Failure::None;
    return l;
}

// Stop comes first, so the thread no longer uses the descriptors being closed.
NetListener::~NetListener() {
    Stop();
    Disconnect(nullptr);
    for (int fd : listeners_) close(fd);
    for (int fd : {wakeRead_, wakeWrite_}) {
        if (fd >= 0) close(fd);
    }
}

void NetListener::Start() {
    // A second Start while the thread runs does nothing.
    if (thread_.joinable()) return;
    stopping_ = false;
    thread_ = std::thread([this] { Run(); });
}

void NetListener::Stop() {
    if (!thread_.joinable()) return;
    stopping_ = true;
    const char b = 1;
    // One byte makes the read end readable and ends the wait.
    [[maybe_unused]] auto n = write(wakeWrite_, &b, 1);
    thread_.join();
}

void NetListener::Run() {
    std::vector<pollfd> fds;
    std::uint8_t buf[kReadChunk];
    while (!stopping_) {
        fds.clear();
        fds.push_back({wakeRead_, POLLIN, 0});
        for (int fd : listeners_) fds.push_back({fd, POLLIN, 0});
        // clientAt indexes the client socket, and clientAt + 1 the line; both are present only
        // while a client is connected.
        const std::size_t clientAt = fds.size();
        if (client_ >= 0) {
            fds.push_back({client_, static_cast<short>(POLLIN | (toClient_.empty() ? 0 : POLLOUT)), 0});
            const short lineEvents = static_cast<short>((toClient_.size() < kMaxPendingToClient ? POLLIN : 0) |
                                                        (toLine_.empty() ? 0 : POLLOUT));
            fds.push_back({line_->Fd(), lineEvents, 0});
        }
        std::int64_t waitUs = kIdleWaitMs * kUsPerMs;
        const auto deadline = mode_ ? mode_->DeadlineUs() : std::nullopt;
        // Example: a deadline 2500 µs away waits 2500 µs, one already past waits 0, and without a
        // deadline the wait is 1 s.
        if (deadline) waitUs = std::clamp<std::int64_t>(*deadline - NowUs(), 0, waitUs);
        const timespec wait{static_cast<time_t>(waitUs / kUsPerSecond),
                            static_cast<long>(waitUs % kUsPerSecond) * kNsPerUs};
        // A signal ends the wait with EINTR and the loop runs again; any other poll error ends the
        // thread.
        if (ppoll(fds.data(), fds.size(), &wait, nullptr) < 0 && errno != EINTR) break;
        // A readable wake pipe means Stop was called.
        if (fds[0].revents & POLLIN) break;
        for (std::size_t i = 1; i < clientAt; ++i) {
            if (fds[i].revents & POLLIN) Accept(fds[i].fd);
        }
        // The client's entries describe a connection that Accept may only just have made.
        if (client_ >= 0 && fds.size() > clientAt && fds[clientAt].fd == client_) {
            // A client that is gone has been disconnected, so the line entry is stale and the pass
            // starts over.
            if ((fds[clientAt].revents & (POLLIN | POLLHUP | POLLERR)) && ReadClient() == ClientRead::Gone) continue;
            BridgeOut out;
            if (fds[clientAt + 1].revents & POLLIN) {
                const ssize_t n = read(line_->Fd(), buf, sizeof buf);
                if (n > 0) mode_->FromLine(std::span(buf, static_cast<std::size_t>(n)), NowUs(), out);
            }
            // Runs even when nothing new came, to flush what earlier passes left pending.
            if (!Deliver(out)) continue;
        }
        if (mode_) {
            const auto due = mode_->DeadlineUs();
            // The deadline is checked after all input, so an answer that arrived in this pass wins
            // over it.
            if (due && NowUs() >= *due) {
                BridgeOut out;
                mode_->Due(NowUs(), out);
                Deliver(out);
            }
        }
    }
}

void NetListener::Accept(int listenFd) {
    sockaddr_storage from{};
    socklen_t length = sizeof from;
    const int fd = accept4(listenFd, reinterpret_cast<sockaddr*>(&from), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    const std::string peer = Numeric(reinterpret_cast<sockaddr*>(&from), length);
    // A client that closed just before this one connected (a program run
    // again, a port reopened) has gone: its end is read before judging.
    for (int i = 0; i < kDrainReads && client_ >= 0 && ReadClient() == ClientRead::Data; ++i) {
    }
    // One client at a time: a second one is closed at once.
    if (client_ >= 0) {
        Log("refused " + peer + ": " + peer_ + " is connected");
        close(fd);
        return;
    }
    std::string error;
    // The mode is built after this, because it uses line_.
    line_ = PtyLine::Open(device_, error);
    if (!line_) {
        std::fprintf(stderr, "kv27-sim: %s\n", error.c_str());
        close(fd);
        return;
    }
    // As a device server's port: as configured for every new client, nothing left of the last.
    line_->Apply(configured_);
    line_->Purge(true, true);
    const int on = 1;
    // Small replies go out at once rather than being held back for coalescing.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    client_ = fd;
    peer_ = peer;
    // Made last, once line_ and client_ are set.
    mode_ = MakeMode();
    Log("client " + peer_ + " connected");
}

NetListener::ClientRead NetListener::ReadClient() {
    std::uint8_t buf[kReadChunk];
    const ssize_t n = read(client_, buf, sizeof buf);
    // End of stream or a hard error ends the client; EAGAIN and EINTR only mean there is nothing
    // to read now.
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        Disconnect("left");
        return ClientRead::Gone;
    }
    if (n < 0) return ClientRead::Nothing;
    BridgeOut out;
    mode_->FromClient(std::span(buf, static_cast<std::size_t>(n)), NowUs(), out);
    return Deliver(out) ? ClientRead::Data : ClientRead::Gone;
}

// A null `why` closes without logging, as the destructor does.
void NetListener::Disconnect(const char* why) {
    if (client_ < 0) return;
    if (why) Log("client " + peer_ + " " + why);
    close(client_);
    client_ = -1;
    // mode_ goes before line_, since a mode may refer to the line.
    mode_.reset();
    line_.reset();
    toClient_.clear();
    toLine_.clear();
}

std::unique_ptr<BridgeMode> NetListener::MakeMode() {
    switch (options_.mode) {
        case ListenMode::Mbap:
            // The lambda reads line_ at each call, so the gateway sees the format the line has at
            // that moment.
            return std::make_unique<MbapGateway>(options_.gateway, [this] { return line_->Format(); });
        case ListenMode::Rfc2217: return std::make_unique<ComPortServer>(*line_);
        case ListenMode::Raw: break;
    }
    return std::make_unique<RawBridge>();
}

bool NetListener::Deliver(BridgeOut& out) {
    // The purge is done before the new line bytes are written, so those bytes are not what gets
    // purged.
    if (out.purgeLine) line_->Purge(true, false);
    toLine_.insert(toLine_.end(), out.toLine.begin(), out.toLine.end());
    toClient_.insert(toClient_.end(), out.toClient.begin(), out.toClient.end());
    // A failed write to the line drops its pending bytes but keeps the client; only a failed send
    // to the client disconnects.
    Flush(line_->Fd(), toLine_, false);
    if (!Flush(client_, toClient_, true)) {
        Disconnect("lost");
        return false;
    }
    if (out.close) {
        Disconnect("sent no Modbus TCP: closed");
        return false;
    }
    return true;
}

// Writes until all is out or the descriptor would block. It returns false, with pending cleared,
// on any other error or a zero-byte write.
bool NetListener::Flush(int fd, Bytes& pending, bool socket) {
    while (!pending.empty()) {
        // send() to the client: one that has gone is an error, not a SIGPIPE.
        const ssize_t n =
            socket ? send(fd, pending.data(), pending.size(), MSG_NOSIGNAL) : write(fd, pending.data(), pending.size());
        if (n > 0) {
            pending.erase(pending.begin(), pending.begin() + n);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
        pending.clear();
        return false;
    }
    return true;
}

// Writes to stderr only when options_.log is set.
void NetListener::Log(const std::string& text) const {
    if (!options_.log) return;
    std::fprintf(stderr, "listener: %s\n", text.c_str());
    std::fflush(stderr);
}

}  // namespace kv27::sim
