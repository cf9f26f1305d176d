/*
 * Implements the blocking socket line. Open connects, trying each resolved address within one
 * shared deadline, and then runs the subclass's Greet. Write passes the caller's bytes through
 * Outgoing and Send; Read pumps what the socket holds through Incoming into forReader_ and hands
 * it out from there. Here Outgoing and Incoming pass bytes unchanged, and the line-setting calls
 * accept anything; the protocol subclasses override them.
 */
#include "NetPort.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QHostInfo>

#include <algorithm>
#include <cstring>

namespace net {

namespace {

constexpr int kErr = -1;
constexpr qint64 kNsPerMs = 1'000'000;

// Anything Qt reports that is not listed here becomes Other.
NetPort::OpenError Classify(QAbstractSocket::SocketError error) {
    switch (error) {
        case QAbstractSocket::HostNotFoundError: return NetPort::OpenError::HostUnknown;
        case QAbstractSocket::ConnectionRefusedError: return NetPort::OpenError::ConnectionRefused;
        case QAbstractSocket::NetworkError: return NetPort::OpenError::Unreachable;
        case QAbstractSocket::SocketTimeoutError: return NetPort::OpenError::ConnectTimedOut;
        default: return NetPort::OpenError::Other;
    }
}

}  // namespace

NetPort::NetPort(LineUrl url) : url_(std::move(url)) {}

// abort drops the connection at once, without waiting for unsent bytes.
NetPort::~NetPort() { socket_.abort(); }

NetPort::OpenError NetPort::Open() {
    const OpenError connected = Connect();
    if (connected != OpenError::None) return connected;
    return Greet();
}

NetPort::OpenError NetPort::Connect() {
    QDeadlineTimer deadline(kConnectMs);
    QList<QHostAddress> addresses;
    // A literal address skips the name lookup; the lookup's time counts against the deadline,
    // which started before it.
    if (QHostAddress literal; literal.setAddress(url_.host)) {
        addresses.append(literal);
    } else {
        const QHostInfo info = QHostInfo::fromName(url_.host);
        if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) return OpenError::HostUnknown;
        addresses = info.addresses();
    }
    // Every address the name has, in the resolver's order, until one takes
    // the connection; what the last one said is the reason otherwise.
    OpenError why = OpenError::ConnectTimedOut;
    for (const QHostAddress& address : addresses) {
        if (deadline.hasExpired()) return OpenError::ConnectTimedOut;
        QElapsedTimer took;
        took.start();
        socket_.connectToHost(address, url_.port);
        if (socket_.waitForConnected(static_cast<int>(deadline.remainingTime()))) {
            // The handshake is one round trip.
            roundTripMs_ = static_cast<int>(std::max<qint64>(1, (took.nsecsElapsed() + kNsPerMs - 1) / kNsPerMs));
            // Short frames go out at once instead of being held back to join later writes.
            socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
            return OpenError::None;
        }
        why = Classify(socket_.error());
        // Resets the socket so that the next address can be tried on it.
        socket_.abort();
    }
    return why;
}

// A transparent server's line is set at its far side, so any setting is taken.
bool NetPort::SetLine(long baud, int mode, OpenError& why) {
    (void)baud;
    (void)mode;
    (void)why;
    return true;
}

void NetPort::SetDtr(bool on) { (void)on; }
void NetPort::SetRts(bool on) { (void)on; }

bool NetPort::Connected() const { return socket_.state() == QAbstractSocket::ConnectedState; }

bool NetPort::Pump(int waitMs) {
    if (!Connected()) return false;
    // Waits only when nothing is buffered yet; Read passes 0, so it does not block there.
    if (socket_.bytesAvailable() == 0) socket_.waitForReadyRead(waitMs);
    const QByteArray got = socket_.readAll();
    if (!got.isEmpty()) {
        const auto* data = reinterpret_cast<const std::uint8_t*>(got.constData());
        Incoming(std::span(data, static_cast<std::size_t>(got.size())), forReader_);
    }
    // The state is checked after reading, so bytes that arrived along with the close still reach
    // the reader first.
    return Connected();
}

int NetPort::Read(char* buf, int len) {
    const bool up = Pump(0);
    // An empty buffer on a live connection reads 0 bytes; kErrGone comes only once the buffer is
    // drained and the socket is down.
    if (forReader_.empty()) return up ? 0 : serial::SerialLibrary::kErrGone;
    const int n = std::min(len, static_cast<int>(forReader_.size()));
    std::memcpy(buf, forReader_.data(), static_cast<std::size_t>(n));
    forReader_.erase(forReader_.begin(), forReader_.begin() + n);
    return n;
}

int NetPort::Write(const char* buf, int len, std::uint32_t timeoutMs) {
    if (!Connected()) return serial::SerialLibrary::kErrGone;
    const Bytes wire = Outgoing(std::span(reinterpret_cast<const std::uint8_t*>(buf), static_cast<std::size_t>(len)));
    // A failed send on a live connection, such as one that ran past the timeout, is a plain error;
    // a dropped connection gives kErrGone.
    if (!Send(wire, static_cast<int>(timeoutMs))) return Connected() ? kErr : serial::SerialLibrary::kErrGone;
    return len;
}

bool NetPort::Send(const Bytes& bytes, int timeoutMs) {
    if (bytes.empty()) return true;
    if (socket_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) < 0) return false;
    QDeadlineTimer deadline(timeoutMs);
    // Loops until every byte is out, the deadline passes or the connection drops.
    while (Connected() && socket_.bytesToWrite() > 0)
        if (!socket_.waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) break;
    return Connected() && socket_.bytesToWrite() == 0;
}

Bytes NetPort::Outgoing(std::span<const std::uint8_t> data) { return Bytes(data.begin(), data.end()); }

void NetPort::Incoming(std::span<const std::uint8_t> in, Bytes& out) { out.insert(out.end(), in.begin(), in.end()); }

}  // namespace net
