/*
 * Opens a pseudo-terminal pair in raw mode and holds both ends: the master for the test's Write
 * and Read, the slave only to keep the line up. When openpty fails, ok() is false and nothing else
 * is set up.
 */
#include "PtyPair.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>

PtyPair::PtyPair() {
    int slave = -1;
    char name[256] = {};
    if (openpty(&master_, &slave, name, nullptr, nullptr) != 0) {
        master_ = -1;
        return;
    }
    termios t{};
    tcgetattr(slave, &t);
    // Raw mode turns off echo, line editing and byte translation, so frames pass unchanged.
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
    // Neither end goes to the programs a test starts: a copy held there would
    // keep the line alive after the test closed it.
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    slaveKeeper_ = slave;
    slavePath_ = name;
}

PtyPair::~PtyPair() {
    CloseSlaveKeeper();
    CloseMaster();
}

void PtyPair::CloseMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
}

void PtyPair::CloseSlaveKeeper() {
    if (slaveKeeper_ >= 0) ::close(slaveKeeper_);
    slaveKeeper_ = -1;
}

void PtyPair::Write(const Bytes& bytes) {
    size_t done = 0;
    // write may take fewer bytes than asked, so it loops; an error stops it with the rest
    // unwritten.
    while (done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

Bytes PtyPair::Read(size_t count, int timeoutMs) {
    Bytes out;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Each poll waits only for what is left of the one deadline. One read may take up to 256
    // bytes, so more than count can come back, and fewer come back when time runs out or a read
    // fails.
    while (out.size() < count) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0) break;
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) break;
        std::uint8_t buf[256];
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0) break;
        out.insert(out.end(), buf, buf + n);
    }
    return out;
}
