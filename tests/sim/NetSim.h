#pragma once

// kv27-sim behind the device server it serves with --listen, and the client
// side of a TCP connection, for the tests of the network lines.

#include "LineClient.h"
#include "Module1.h"
#include "SimProcess.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <string>
#include <vector>

// Upper bound for the simulator's lines; reaching it fails the test.
inline constexpr int kSimLineGuardMs = 10'000;

struct NetSim {
    SimProcess process;
    std::uint16_t port = 0;

    // HOST without a port ("127.0.0.1", "[::1]"); the system picks the port.
    bool Start(const std::string& host, std::vector<std::string> args, bool captureErrors = false) {
        args.insert(args.begin(), {"--listen", host + ":0"});
        if (!process.Start(KV27_SIM_PATH, args, captureErrors)) return false;
        port = ListeningPort(process.ReadLine(kSimLineGuardMs));
        return port != 0;
    }

    // The next line on standard error that holds `text`; empty when none comes.
    std::string ErrorLineWith(const std::string& text) {
        for (std::string line = process.ReadErrorLine(kSimLineGuardMs); !line.empty();
             line = process.ReadErrorLine(kSimLineGuardMs)) {
            if (line.find(text) != std::string::npos) return line;
        }
        return {};
    }
};

// A connected, non-blocking TCP socket to a numeric address, or -1.
inline int TcpConnect(const std::string& host, std::uint16_t port) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return -1;
    const int fd = socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, found->ai_addr, found->ai_addrlen) != 0) {
        close(fd);
        freeaddrinfo(found);
        return -1;
    }
    freeaddrinfo(found);
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

// Bytes written as hex text ("FF FB 2C").
inline Bytes Hex(const std::string& text) { return kv27::GetByteArrForHexString(text).value_or(Bytes{}); }

// Whether the peer closed the connection: its end arrives before the guard.
inline bool ClosedByPeer(int fd) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, LineClient::kReplyGuardMs) <= 0) return false;
    std::uint8_t b;
    return read(fd, &b, 1) == 0;
}
