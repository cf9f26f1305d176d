#include "QtSerialLibrary.h"

#include "Global.h"

#include <QFileInfo>
#include <QSerialPort>

#include <optional>

#ifdef Q_OS_LINUX
#include <linux/serial.h>
#include <sys/ioctl.h>
#endif
#ifndef Q_OS_WIN
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

namespace serial {

namespace {

constexpr int kErr = -1;
constexpr std::uint32_t kDefaultWriteTimeoutMs = 500;

bool IsPseudoTerminal(const QString& device) {
#ifdef Q_OS_WIN
    Q_UNUSED(device);
    return false;
#else
    const QString real = QFileInfo(device).canonicalFilePath();
    if (real.startsWith(QLatin1String("/dev/pts/"))) return true;
    struct stat st {};
    if (::stat(QFile::encodeName(device).constData(), &st) != 0) return false;
    // Unix98 pseudo-terminal slaves use majors 136 to 143.
    return S_ISCHR(st.st_mode) && major(st.st_rdev) >= 136 && major(st.st_rdev) <= 143;
#endif
}

#ifndef Q_OS_WIN
// A character device that opens but is no terminal (/dev/null, /dev/zero).
// Asked only after the serial port itself refused to open.
bool IsOtherDevice(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const bool terminal = ::isatty(fd) != 0;
    ::close(fd);
    return !terminal;
}
#endif

// Whether the line behind an open port has hung up (its far side is gone).
bool HungUp(QSerialPort& serial) {
#ifdef Q_OS_WIN
    Q_UNUSED(serial);
    return false;
#else
    pollfd p{static_cast<int>(serial.handle()), POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
#endif
}

}  // namespace

struct QtSerialLibrary::Port {
    QSerialPort serial;
    bool pty = false;
    bool lost = false;  // the device went away under us; only close helps
    std::uint32_t writeTimeoutMs = kDefaultWriteTimeoutMs;
    // The driver's low-latency flag before we changed it, to leave the
    // device as we found it; empty while untouched.
    std::optional<bool> lowLatencyBefore;
};

QtSerialLibrary::QtSerialLibrary(PortMap map, std::function<PortMap()> reload)
    : map_(std::move(map)), reload_(std::move(reload)) {}
QtSerialLibrary::~QtSerialLibrary() = default;

void QtSerialLibrary::Rescan() {
    if (reload_) map_ = reload_();
}

// Why a device would not open, in the user's terms. QSerialPort reports a
// missing permission, a lock held by another program and a device opened
// exclusively elsewhere all as PermissionError; the file's own access rights
// tell the first apart from the others. A name that is there but is no
// terminal (a plain file, a folder, /dev/null) fails with whatever the system
// said; what the file is tells the user more.
SerialLibrary::OpenError QtSerialLibrary::Classify(const QString& device, int qtError) {
    const auto error = static_cast<QSerialPort::SerialPortError>(qtError);
    if (error == QSerialPort::DeviceNotFoundError) return OpenError::NoDevice;
#ifndef Q_OS_WIN
    const QByteArray path = QFile::encodeName(device);
    struct stat st {};
    if (::stat(path.constData(), &st) != 0) return OpenError::NoDevice;
    if (!S_ISCHR(st.st_mode)) return OpenError::NotSerial;
    if (error == QSerialPort::PermissionError)
        return ::access(path.constData(), R_OK | W_OK) != 0 ? OpenError::PermissionDenied : OpenError::Busy;
    if (IsOtherDevice(path)) return OpenError::NotSerial;
#else
    Q_UNUSED(device);
    if (error == QSerialPort::PermissionError) return OpenError::Busy;
#endif
    return OpenError::Other;
}

SerialLibrary::OpenError QtSerialLibrary::LastOpenError(int port) const {
    auto it = openErrors_.find(port);
    return it == openErrors_.end() ? OpenError::Other : it->second;
}

QtSerialLibrary::Port* QtSerialLibrary::Find(int port) {
    auto it = ports_.find(port);
    if (it == ports_.end() || it->second->lost) return nullptr;
    return it->second.get();
}

int QtSerialLibrary::sio_open(int port) {
    if (ports_.count(port)) {
        openErrors_[port] = OpenError::Busy;
        return kErr;
    }
    const QString device = map_.DeviceFor(port);
    if (device.isEmpty()) {
        openErrors_[port] = OpenError::NoDevice;
        return kErr;
    }
    auto p = std::make_unique<Port>();
    p->serial.setPortName(device);
    p->pty = IsPseudoTerminal(device);
    if (!p->serial.open(QIODevice::ReadWrite)) {
        openErrors_[port] = Classify(device, p->serial.error());
        return kErr;
    }
    openErrors_[port] = OpenError::None;
    Port* raw = p.get();
    // A vanished device (unplugged adapter, pty whose far side closed) keeps
    // signalling; close it at once so the poll does not spin on it. A hung-up
    // line reads as end of file, which QSerialPort reports as a plain read
    // error and then keeps its read notifier firing.
    QObject::connect(&raw->serial, &QSerialPort::errorOccurred, [raw](QSerialPort::SerialPortError e) {
        const bool gone = e == QSerialPort::ResourceError || (e == QSerialPort::ReadError && HungUp(raw->serial));
        if (gone && !raw->lost) {
            raw->lost = true;
            raw->serial.close();
        }
    });
    ports_.emplace(port, std::move(p));
    return 0;
}

int QtSerialLibrary::sio_close(int port) {
    auto it = ports_.find(port);
    if (it == ports_.end()) return kErr;
    if (it->second->lowLatencyBefore && !it->second->lost) sio_SetLowLatency(port, *it->second->lowLatencyBefore);
    it->second->serial.close();
    ports_.erase(it);
    return 0;
}

int QtSerialLibrary::sio_ioctl(int port, int baudCode, int mode) {
    Port* p = Find(port);
    const long baud = Global::CodeToBaud(baudCode);
    if (!p) return kErr;
    if (baud <= 0 || !p->serial.setBaudRate(static_cast<qint32>(baud))) {
        openErrors_[port] = OpenError::UnsupportedRate;
        return kErr;
    }
    if ((mode & kDataMask) != kData8 || !p->serial.setDataBits(QSerialPort::Data8)) return kErr;
    const auto stop = (mode & kStopMask) == kStop2 ? QSerialPort::TwoStop : QSerialPort::OneStop;
    if (!p->serial.setStopBits(stop)) return kErr;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    switch (mode & kParityMask) {
        case kParityOdd: parity = QSerialPort::OddParity; break;
        case kParityEven: parity = QSerialPort::EvenParity; break;
        default: break;
    }
    if (!p->serial.setParity(parity) && !p->pty) return kErr;
    return 0;
}

int QtSerialLibrary::sio_flowctrl(int port, int mode) {
    Port* p = Find(port);
    if (!p) return kErr;
    QSerialPort::FlowControl flow = QSerialPort::NoFlowControl;
    if (mode & 3)
        flow = QSerialPort::HardwareControl;
    else if (mode & 12)
        flow = QSerialPort::SoftwareControl;
    return p->serial.setFlowControl(flow) ? 0 : kErr;
}

int QtSerialLibrary::sio_DTR(int port, int level) {
    Port* p = Find(port);
    if (!p) return kErr;
    return p->serial.setDataTerminalReady(level != 0) || p->pty ? 0 : kErr;
}

int QtSerialLibrary::sio_RTS(int port, int level) {
    Port* p = Find(port);
    if (!p) return kErr;
    return p->serial.setRequestToSend(level != 0) || p->pty ? 0 : kErr;
}

long QtSerialLibrary::sio_getbaud(int port) {
    Port* p = Find(port);
    return p ? p->serial.baudRate() : kErr;
}

QIODevice* QtSerialLibrary::Device(int port) {
    Port* p = Find(port);
    return p && p->serial.isOpen() && !p->lost ? &p->serial : nullptr;
}

int QtSerialLibrary::sio_read(int port, char* buf, int len) {
    if (Gone(port)) return kErrGone;
    Port* p = Find(port);
    if (!p) return kErr;
    // Take what the system holds now, without waiting for the event loop.
    if (p->serial.bytesAvailable() == 0) p->serial.waitForReadyRead(0);
    if (!p->serial.isOpen()) return p->lost ? kErrGone : kErr;
    return static_cast<int>(p->serial.read(buf, len));
}

int QtSerialLibrary::sio_write(int port, const char* buf, int len) {
    if (Gone(port)) return kErrGone;
    Port* p = Find(port);
    if (!p) return kErr;
    const qint64 n = p->serial.write(buf, len);
    if (n < 0) return p->lost ? kErrGone : kErr;
    while (p->serial.isOpen() && p->serial.bytesToWrite() > 0)
        if (!p->serial.waitForBytesWritten(static_cast<int>(p->writeTimeoutMs))) break;
    if (p->lost) return kErrGone;
    // Bytes still queued when the time ran out did not reach the line.
    if (p->serial.bytesToWrite() > 0) return kErr;
    return static_cast<int>(n);
}

bool QtSerialLibrary::Gone(int port) const {
    auto it = ports_.find(port);
    return it != ports_.end() && it->second->lost;
}

int QtSerialLibrary::sio_GetWriteTimeouts(int port, std::uint32_t* totalMs) {
    Port* p = Find(port);
    if (!p || !totalMs) return kErr;
    *totalMs = p->writeTimeoutMs;
    return 0;
}

int QtSerialLibrary::sio_SetWriteTimeouts(int port, std::uint32_t totalMs) {
    Port* p = Find(port);
    if (!p) return kErr;
    p->writeTimeoutMs = totalMs;
    return 0;
}

int QtSerialLibrary::sio_SetLowLatency(int port, bool on) {
    Port* p = Find(port);
    if (!p) return kErr;
#ifdef Q_OS_LINUX
    const int fd = static_cast<int>(p->serial.handle());
    serial_struct info{};
    // A pseudo-terminal, or a driver without the setting, refuses: fine.
    if (fd < 0 || ::ioctl(fd, TIOCGSERIAL, &info) != 0) return kErr;
    const bool was = (info.flags & ASYNC_LOW_LATENCY) != 0;
    if (!p->lowLatencyBefore) p->lowLatencyBefore = was;
    if (was == on) return 0;
    if (on)
        info.flags |= ASYNC_LOW_LATENCY;
    else
        info.flags &= ~ASYNC_LOW_LATENCY;
    return ::ioctl(fd, TIOCSSERIAL, &info) == 0 ? 0 : kErr;
#else
    Q_UNUSED(on);
    return kErr;
#endif
}

}  // namespace serial
