/*
 * Resolves the command's port name to a device, builds the line library (over the loaded network
 * module when any device is a network address), and opens or reopens the line, saying each failure
 * once through Fail. The first Open builds line_ and link_ and installs a follower on link_. When
 * a step moves the module, the follower rewrites o_'s line settings, calls Open again and leaves
 * the result in followed_ for RunSteps. Interrupt sets interrupted_, quits the loop waiting_ names
 * and stops link_'s run. The destructor drops link_ before line_, which it is built on.
 */
#include "Session.h"

#include "NetworkModule.h"
#include "line/Exchange.h"
#include "line/Line.h"
#include "net/LineUrl.h"
#include "platform/SettingsStore.h"
#include "serial/PortMap.h"
#include "serial/QtSerialLibrary.h"
#include "serial/SerialLibrary.h"
#include "serial/cComm.h"

#include <QEventLoop>

namespace ctl {
namespace {

using OpenError = serial::SerialLibrary::OpenError;

// The settings application whose Ports group holds the COM map. It is also passed to the network
// library.
const QString kApp = QString::fromLatin1(Session::kConsoleApp);

// Why a port did not open, sorted as the console window sorts it; the port
// and its device are named before it.
QString OpenFailure(std::int32_t result, OpenError error, std::uint32_t baud) {
    // AlreadyOpen is checked before the error kind.
    if (result == serial::cComm::AlreadyOpen) return QStringLiteral("the port is open already");
    switch (error) {
        case OpenError::NoDevice: return QStringLiteral("no such device");
        case OpenError::PermissionDenied:
            return QStringLiteral(
                "no permission to open it (join the dialout group: sudo usermod -aG dialout $USER, then log out "
                "and in again)");
        case OpenError::Busy: return QStringLiteral("held by another program");
        case OpenError::UnsupportedRate: return QStringLiteral("does not run at %1 bit/s").arg(baud);
        case OpenError::NotSerial: return QStringLiteral("not a serial port");
        case OpenError::BadAddress: return QStringLiteral("not a network line address");
        case OpenError::HostUnknown: return QStringLiteral("did not open: host unknown");
        case OpenError::ConnectionRefused: return QStringLiteral("did not open: connection refused");
        case OpenError::Unreachable: return QStringLiteral("did not open: no route to the host");
        case OpenError::ConnectTimedOut: return QStringLiteral("did not open: timed out on connect");
        case OpenError::NoLineControl:
            return QStringLiteral("did not open: the device server does not let the PC set its line");
        default: return QStringLiteral("cannot take the line settings");
    }
}

}  // namespace

Session::Session(Options options, std::FILE* out, std::FILE* err) : Terminal(std::move(options), out, err) {}

Session::~Session() {
    link_.reset();
    line_.reset();
}

void Session::Interrupt() {
    interrupted_ = true;
    // qobject_cast gives null when waiting_ is null or is not an event loop.
    if (auto* loop = qobject_cast<QEventLoop*>(waiting_)) loop->quit();
    // Steps that belong together end after the request in flight.
    if (link_) link_->Stop();
}

QString Session::PortName() const {
    const QString given = QString::fromStdString(o_.port);
    // A COM name is shown in upper case, and any other name as given.
    return serial::PortMap::ComNumber(given) ? given.toUpper() : given;
}

Exit Session::Open(std::uint32_t baud, int parity, int stopBits) {
    // Only the first call builds the library, line and link. Later calls, such as the follower's,
    // only open or reopen.
    if (!line_) {
        const QString given = QString::fromStdString(o_.port);
        serial::PortMap map;
        if (const int n = serial::PortMap::ComNumber(given)) {
            // The settings' own entry needs no look at the system's devices.
            QMap<int, QString> configured;
            // Collects the COM-named entries of the Ports settings. When they include the
            // requested number, the map is built from them alone. Otherwise PortMap::Load builds
            // the whole map.
            for (const auto& [key, value] : platform::SettingsStore::GetAllSettings(kApp, QStringLiteral("Ports")))
                if (const int c = serial::PortMap::ComNumber(key)) configured.insert(c, value);
            map = configured.contains(n) ? serial::PortMap(configured, {}) : serial::PortMap::Load(kApp);
            portNumber_ = n;
            if (map.DeviceFor(n).isEmpty())
                return Fail(Exit::PortNotOpened,
                            QStringLiteral("no such port: %1 (see 'kv27-ctl ports')").arg(given.toUpper()));
        } else {
            // A name that is not a COM name is itself the device, mapped at kFirst.
            map = serial::PortMap({{serial::PortMap::kFirst, given}}, {});
            portNumber_ = serial::PortMap::kFirst;
        }
        device_ = map.DeviceFor(portNumber_);
        // A network address is checked before the library is built, so a bad one is reported as
        // Usage.
        if (net::LooksLikeUrl(device_)) {
            Exit code = Exit::Done;
            const NetworkModule* network = Network(code);
            if (!network) return code;
            if (QString why; !network->Check(device_, why))
                return Fail(Exit::Usage, QStringLiteral("%1: not a network line: %2").arg(device_, why));
        }
        if (const Exit made = MakeLibrary(std::move(map)); made != Exit::Done) return made;
        link_ = std::make_unique<Link>(*line_);
        // The module runs at a new setting once it has answered its write:
        // the port follows, and every later open is at the module's settings.
        link_->SetFollower([this](const line::LineChange& change) {
            // A setting the change does not carry keeps its value. A change of baud alone, for
            // example, keeps parity and stop bits.
            o_.baud = change.baud.value_or(o_.baud);
            o_.parity = change.parity.value_or(o_.parity);
            o_.stopBits = change.stopBits.value_or(o_.stopBits);
            followed_ = Open(o_.baud, o_.parity, o_.stopBits);
            // Open has already said any failure. The follower only tells the link whether the line
            // followed.
            return followed_ == Exit::Done;
        });
        // --timeout becomes the line's turnaround time.
        if (o_.timeoutMs) line_->Exchange().SetTurnaroundMs(*o_.timeoutMs);
    }
    // Every open after the first is the same adapter at other settings: it
    // keeps what the line has learnt of it (whether it echoes).
    std::int32_t result = 0;
    // opened_ becomes true only when the first open succeeds. After a failed first open, the next
    // call tries Open again.
    if (opened_) {
        result = line_->Reopen(static_cast<std::int32_t>(baud), stopBits, parity);
    } else {
        result = line_->Open(portNumber_, static_cast<std::int32_t>(baud), stopBits, parity);
        opened_ = line_->PortOpen();
    }
    if (!line_->PortOpen()) {
        // A COM name is said with the device it stands for; a device path once.
        const QString port = PortName() == device_ ? device_ : QStringLiteral("%1 (%2)").arg(PortName(), device_);
        return Fail(Exit::PortNotOpened,
                    QStringLiteral("%1: %2").arg(port, OpenFailure(result, line_->Port().LastOpenError(), baud)));
    }
    // --settle turns fast replies off.
    line_->SetFastReplies(!o_.settle);
    return Exit::Done;
}

const NetworkModule* Session::Network(Exit& code) {
    // The loaded module is kept. A failed load leaves it null, so the next call loads and says the
    // failure again.
    if (netModule_) return netModule_.get();
    std::string error;
    netModule_ = NetworkModule::Load(error);
    if (!netModule_)
        code = Fail(Exit::Failure,
                    QStringLiteral("the network lines cannot be loaded: %1").arg(QString::fromStdString(error)));
    return netModule_.get();
}

Exit Session::MakeLibrary(serial::PortMap map) {
    bool anyNetwork = false;
    // True when any device in the map is a network address.
    for (const QString& device : map.Devices()) anyNetwork = anyNetwork || net::LooksLikeUrl(device);
    library_ = std::make_unique<serial::QtSerialLibrary>(std::move(map));
    serial::SerialLibrary* lines = library_.get();
    if (anyNetwork) {
        Exit code = Exit::Done;
        const NetworkModule* network = Network(code);
        if (!network) return code;
        // net_ wraps library_ and then serves as the line's library.
        net_ = network->Library(*library_, o_.netDelayMs, kApp);
        lines = net_.get();
    }
    line_ = std::make_unique<line::Line>(*lines);
    return Exit::Done;
}

}  // namespace ctl
