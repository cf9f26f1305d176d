/*
 * Routes each line library call by port. When the port's device name has a scheme, the call is
 * served by a NetPort kept in open_ and chosen by PortFor from the address's kind; any other port
 * goes to the local library unchanged. The reason for a network port's latest failure is kept in
 * openErrors_ for LastOpenError. Each connection's rate and write timeout live beside it in Open.
 * A call on a network port that is not open returns kErr and never reaches the local library.
 */
#include "NetworkLibrary.h"

#include "ComPortClient.h"
#include "GatewayPort.h"
#include "platform/SettingsStore.h"
#include "serial/Global.h"

#include <QString>

namespace net {

namespace {

constexpr int kErr = -1;
constexpr std::uint32_t kDefaultWriteTimeoutMs = 500;

// RtuOverTcp falls to the default: a plain NetPort, which passes bytes unchanged.
std::unique_ptr<NetPort> PortFor(const LineUrl& url) {
    switch (url.kind) {
        case LineUrl::Kind::ModbusTcp: return std::make_unique<GatewayPort>(url);
        case LineUrl::Kind::ComPortControl: return std::make_unique<ComPortClient>(url);
        default: return std::make_unique<NetPort>(url);
    }
}

}  // namespace

// Empty, non-numeric, negative or above kMostRoundTripMs counts as unset: "20000" and "abc" both
// give nullopt, while "0" is kept as 0.
std::optional<int> ConfiguredRoundTripMs(const QString& app) {
    const QString text =
        platform::SettingsStore::GetSetting(app, QStringLiteral("Network"), QStringLiteral("DelayMs"), QString())
            .trimmed();
    bool ok = false;
    const int ms = text.toInt(&ok);
    if (!ok || ms < 0 || ms > kMostRoundTripMs) return std::nullopt;
    return ms;
}

struct NetworkLibrary::Open {
    std::unique_ptr<NetPort> port;
    long baud = 0;
    // Used as the whole frame's deadline for every write on this connection.
    std::uint32_t writeTimeoutMs = kDefaultWriteTimeoutMs;
};

NetworkLibrary::NetworkLibrary(serial::SerialLibrary& local, std::optional<int> roundTripMs)
    : local_(local), roundTripMs_(roundTripMs) {}
NetworkLibrary::~NetworkLibrary() = default;

bool NetworkLibrary::IsNetwork(int port) const { return LooksLikeUrl(QString::fromStdString(local_.DeviceName(port))); }

NetworkLibrary::Open* NetworkLibrary::Find(int port) const {
    const auto it = open_.find(port);
    return it == open_.end() ? nullptr : it->second.get();
}

int NetworkLibrary::sio_open(int port) {
    if (!IsNetwork(port)) return local_.sio_open(port);
    // A second open of the same port is refused as Busy instead of making a second connection.
    if (open_.count(port)) {
        openErrors_[port] = OpenError::Busy;
        return kErr;
    }
    // A name that does not parse fails as BadAddress before any network traffic.
    const auto url = ParseLineUrl(QString::fromStdString(local_.DeviceName(port)));
    if (!url) {
        openErrors_[port] = OpenError::BadAddress;
        return kErr;
    }
    auto opened = std::make_unique<Open>();
    opened->port = PortFor(*url);
    // Greet runs inside Open, so a failed greeting fails the open here. The reason is recorded
    // even on success, so LastOpenError then gives None.
    const OpenError why = opened->port->Open();
    openErrors_[port] = why;
    if (why != OpenError::None) return kErr;
    // Only a port that opened fully joins open_; a failed one is destroyed here along with its
    // socket.
    open_.emplace(port, std::move(opened));
    return 0;
}

int NetworkLibrary::sio_close(int port) {
    if (!IsNetwork(port)) return local_.sio_close(port);
    // Erasing destroys the NetPort, whose destructor aborts the socket; closing a port that is not
    // open gives kErr.
    return open_.erase(port) ? 0 : kErr;
}

int NetworkLibrary::sio_ioctl(int port, int baudCode, int mode) {
    Open* o = Find(port);
    if (!o) return IsNetwork(port) ? kErr : local_.sio_ioctl(port, baudCode, mode);
    const long baud = Global::CodeToBaud(baudCode);
    // A code that maps to no rate is refused without touching the far side.
    if (baud <= 0) {
        openErrors_[port] = OpenError::UnsupportedRate;
        return kErr;
    }
    // The reason starts as Other, so a SetLine that fails without giving a reason still records
    // one.
    if (OpenError why = OpenError::Other; !o->port->SetLine(baud, mode, why)) {
        openErrors_[port] = why;
        return kErr;
    }
    // The rate is remembered for sio_getbaud only after the far side has taken it.
    o->baud = baud;
    return 0;
}

int NetworkLibrary::sio_flowctrl(int port, int mode) {
    if (!IsNetwork(port)) return local_.sio_flowctrl(port, mode);
    // There is no flow control to set over the network; only whether the port is open is checked.
    return Find(port) ? 0 : kErr;
}

int NetworkLibrary::sio_DTR(int port, int level) {
    Open* o = Find(port);
    if (!o) return IsNetwork(port) ? kErr : local_.sio_DTR(port, level);
    o->port->SetDtr(level != 0);
    return 0;
}

int NetworkLibrary::sio_RTS(int port, int level) {
    Open* o = Find(port);
    if (!o) return IsNetwork(port) ? kErr : local_.sio_RTS(port, level);
    o->port->SetRts(level != 0);
    return 0;
}

long NetworkLibrary::sio_getbaud(int port) {
    Open* o = Find(port);
    if (!o) return IsNetwork(port) ? kErr : local_.sio_getbaud(port);
    return o->baud;
}

int NetworkLibrary::sio_read(int port, char* buf, int len) {
    Open* o = Find(port);
    if (!o) return IsNetwork(port) ? kErr : local_.sio_read(port, buf, len);
    return o->port->Read(buf, len);
}

int NetworkLibrary::sio_write(int port, const char* buf, int len) {
    Open* o = Find(port);
    if (!o) return IsNetwork(port) ? kErr : local_.sio_write(port, buf, len);
    return o->port->Write(buf, len, o->writeTimeoutMs);
}

int NetworkLibrary::sio_GetWriteTimeouts(int port, std::uint32_t* totalMs) {
    Open* o = Find(port);
    if (!o) return IsNetwork(port) ? kErr : local_.sio_GetWriteTimeouts(port, totalMs);
    if (!totalMs) return kErr;
    *totalMs = o->writeTimeoutMs;
    return 0;
}

int NetworkLibrary::sio_SetWriteTimeouts(int port, std::uint32_t totalMs) {
    Open* o = Find(port);
    if (!o) return IsNetwork(port) ? kErr : local_.sio_SetWriteTimeouts(port, totalMs);
    o->writeTimeoutMs = totalMs;
    return 0;
}

int NetworkLibrary::sio_SetLowLatency(int port, bool on) {
    return IsNetwork(port) ? kErr : local_.sio_SetLowLatency(port, on);
}

NetworkLibrary::OpenError NetworkLibrary::LastOpenError(int port) const {
    if (!IsNetwork(port)) return local_.LastOpenError(port);
    const auto it = openErrors_.find(port);
    // A network port that was never opened or checked reports Other.
    return it == openErrors_.end() ? OpenError::Other : it->second;
}

bool NetworkLibrary::Present(int port) {
    if (!IsNetwork(port)) return local_.Present(port);
    // Presence here means only that the address parses; nothing connects, so a server that cannot
    // be reached is still listed.
    if (ParseLineUrl(QString::fromStdString(local_.DeviceName(port)))) return true;
    openErrors_[port] = OpenError::BadAddress;
    return false;
}

int NetworkLibrary::RoundTripMs(int port) const {
    const Open* o = Find(port);
    if (!o) return IsNetwork(port) ? 0 : local_.RoundTripMs(port);
    // A configured round trip replaces each connection's measured one; a network port that is not
    // open adds 0.
    return roundTripMs_ ? *roundTripMs_ : o->port->RoundTripMs();
}

QIODevice* NetworkLibrary::Device(int port) { return IsNetwork(port) ? nullptr : local_.Device(port); }

}  // namespace net
