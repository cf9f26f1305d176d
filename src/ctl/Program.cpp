#include "Program.h"

#include "detect/cAutoComm.h"
#include "line/Exchange.h"
#include "line/Guards.h"
#include "line/Lease.h"
#include "line/Line.h"
#include "line/LinkStats.h"
#include "platform/SettingsStore.h"
#include "platform/Timer.h"
#include "profile/Profile.h"
#include "profile/ProfileDiff.h"
#include "profile/ProfileFile.h"
#include "profile/WritePlan.h"
#include "protocol/Module1.h"
#include "protocol/RegisterMap.h"
#include "scan/CommScanLine.h"
#include "scan/StationScan.h"
#include "serial/PortMap.h"
#include "serial/QtSerialLibrary.h"
#include "serial/cComm.h"
#include "trend/CsvLine.h"

#include <QDateTime>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

#include <utility>

namespace ctl {
namespace {

using OpenError = serial::SerialLibrary::OpenError;

const QString kApp = QString::fromLatin1(Program::kConsoleApp);

QJsonValue Degrees(std::int16_t tenths) { return tenths / 10.0; }

QJsonValue Temperature(const std::optional<std::int16_t>& v) {
    if (!v || kv27::IsTemperatureError(*v)) return QJsonValue::Null;
    return Degrees(*v);
}

template <typename List>
QJsonValue Named(const List& names, std::uint16_t position) {
    if (position < names.size()) return QString::fromLatin1(names[position].data(), names[position].size());
    return QStringLiteral("unknown (%1)").arg(position);
}

QJsonValue Rate(std::uint16_t position) {
    if (position < kv27::kBaudRates.size()) return static_cast<double>(kv27::kBaudRates[position]);
    return QStringLiteral("unknown (%1)").arg(position);
}

QString ExceptionName(std::uint8_t code) {
    switch (code) {
        case kv27::kExIllegalFunction: return QStringLiteral("illegal function");
        case kv27::kExIllegalAddress: return QStringLiteral("illegal data address");
        case kv27::kExIllegalValue: return QStringLiteral("illegal data value");
        default: return QStringLiteral("exception");
    }
}

// Why a port did not open, sorted as the console window sorts it.
QString OpenFailure(std::int32_t result, OpenError error, const QString& device, std::uint32_t baud) {
    if (result == serial::cComm::AlreadyOpen) return QStringLiteral("the port is open already");
    switch (error) {
        case OpenError::NoDevice: return QStringLiteral("no such device: %1").arg(device);
        case OpenError::PermissionDenied:
            return QStringLiteral(
                       "no permission to open %1 (join the dialout group: sudo usermod -aG dialout $USER, "
                       "then log out and in again)")
                .arg(device);
        case OpenError::Busy: return QStringLiteral("%1 is held by another program").arg(device);
        case OpenError::UnsupportedRate: return QStringLiteral("%1 does not run at %2 bit/s").arg(device).arg(baud);
        case OpenError::NotSerial: return QStringLiteral("%1 is not a serial port").arg(device);
        default: return QStringLiteral("cannot set the line settings of %1").arg(device);
    }
}

qint64 EpochAt(platform::Tick tick) {
    return QDateTime::currentMSecsSinceEpoch() - static_cast<qint64>(platform::GetTickCount() - tick);
}

trend::LocalStamp LocalAt(qint64 epochMs) { return {epochMs, QDateTime::fromMSecsSinceEpoch(epochMs).offsetFromUtc()}; }

}  // namespace

Program::Program(Options options, std::FILE* out, std::FILE* err)
    : o_(std::move(options)), err_(err), printer_(o_.format, out) {}

Program::~Program() {
    link_.reset();
    line_.reset();
}

void Program::Interrupt() {
    interrupted_ = true;
    if (auto* loop = qobject_cast<QEventLoop*>(waiting_)) loop->quit();
}

void Program::Note(const QString& message) {
    if (std::exchange(statusOpen_, false)) std::fputc('\n', err_);
    const QByteArray text = (QStringLiteral("kv27-ctl: ") + message).toUtf8();
    std::fprintf(err_, "%s\n", text.constData());
    std::fflush(err_);
}

Exit Program::Fail(Exit code, const QString& message) {
    Note(message);
    return code;
}

QString Program::PortName() const {
    const QString given = QString::fromStdString(o_.port);
    return serial::PortMap::ComNumber(given) ? given.toUpper() : given;
}

Fields Program::Head(std::uint8_t station, qint64 epochMs) const {
    return {{QStringLiteral("time"), Printer::UtcTime(epochMs)}, {QStringLiteral("station"), station}};
}

Exit Program::Run() {
    Exit code = Exit::Done;
    switch (o_.command) {
        case Command::Ports: return Ports();
        case Command::Detect: code = Detect(); break;
        default: {
            // A bad profile is said before the port is touched.
            if (o_.command == Command::Apply || o_.command == Command::Commission) {
                profile::FileError error;
                const QString path = QString::fromStdString(o_.file);
                auto wanted = profile::ProfileFile::Load(path, error);
                if (!wanted) return Fail(Exit::Usage, QStringLiteral("%1: %2").arg(path, error.message));
                if (o_.command == Command::Commission && !wanted->station)
                    return Fail(Exit::Usage,
                                QStringLiteral("%1: a profile to commission with names its station").arg(path));
                wanted_ = std::make_unique<profile::Profile>(*wanted);
            }
            if (o_.command == Command::Calibrate && !CertificateWritable()) return Exit::Failure;
            code = Open(o_.baud, o_.parity, o_.stopBits);
            if (code != Exit::Done) return code;
            switch (o_.command) {
                case Command::Read: code = Read(); break;
                case Command::Set: code = Set(); break;
                case Command::Restart: code = Guarded(true); break;
                case Command::Reset: code = Guarded(false); break;
                case Command::Scan: code = Scan(); break;
                case Command::Watch: code = Watch(); break;
                case Command::Save: code = Save(); break;
                case Command::Apply: code = Apply(); break;
                case Command::Commission: code = Commission(); break;
                case Command::Calibrate: code = Calibrate(); break;
                case Command::Listen: code = Listen(); break;
                default: break;
            }
        }
    }
    if (o_.stats && line_) WriteStats();
    return code;
}

Exit Program::Ports() {
    const serial::PortMap map = serial::PortMap::Load(kApp);
    QMap<int, QString> configured;
    for (const auto& [key, value] : platform::SettingsStore::GetAllSettings(kApp, QStringLiteral("Ports")))
        if (const int n = serial::PortMap::ComNumber(key)) configured.insert(n, value.trimmed());
    if (map.Devices().isEmpty()) {
        Note(QStringLiteral("no serial device found"));
        return Exit::Done;
    }
    for (auto it = map.Devices().begin(); it != map.Devices().end(); ++it) {
        const bool fromSettings = configured.value(it.key()) == it.value();
        if (printer_.Mode() == Format::Json) {
            printer_.Write({{QStringLiteral("port"), QStringLiteral("COM%1").arg(it.key())},
                            {QStringLiteral("device"), it.value()},
                            {QStringLiteral("configured"), fromSettings}});
        } else {
            printer_.Line(QStringLiteral("COM%1").arg(it.key()).leftJustified(8) + it.value() +
                          (fromSettings ? QStringLiteral("  ([Ports])") : QString()));
        }
    }
    return Exit::Done;
}

Exit Program::Open(std::uint32_t baud, int parity, int stopBits) {
    if (!line_) {
        const QString given = QString::fromStdString(o_.port);
        serial::PortMap map;
        if (const int n = serial::PortMap::ComNumber(given)) {
            // The settings' own entry needs no look at the system's devices.
            QMap<int, QString> configured;
            for (const auto& [key, value] : platform::SettingsStore::GetAllSettings(kApp, QStringLiteral("Ports")))
                if (const int c = serial::PortMap::ComNumber(key)) configured.insert(c, value);
            map = configured.contains(n) ? serial::PortMap(configured, {}) : serial::PortMap::Load(kApp);
            portNumber_ = n;
            if (map.DeviceFor(n).isEmpty())
                return Fail(Exit::PortNotOpened,
                            QStringLiteral("no such port: %1 (see 'kv27-ctl ports')").arg(given.toUpper()));
        } else {
            map = serial::PortMap({{serial::PortMap::kFirst, given}}, {});
            portNumber_ = serial::PortMap::kFirst;
        }
        device_ = map.DeviceFor(portNumber_);
        library_ = std::make_unique<serial::QtSerialLibrary>(map);
        line_ = std::make_unique<line::Line>(*library_);
        link_ = std::make_unique<Link>(*line_);
        if (o_.timeoutMs) line_->Requests().SetTurnaroundMs(*o_.timeoutMs);
    }
    // Every open after the first is the same adapter at other settings: it
    // keeps what the line has learnt of it (whether it echoes).
    std::int32_t result = 0;
    if (opened_) {
        result = line_->Reopen(static_cast<std::int32_t>(baud), stopBits, parity);
    } else {
        result = line_->Open(portNumber_, static_cast<std::int32_t>(baud), stopBits, parity);
        opened_ = line_->PortOpen();
    }
    if (!line_->PortOpen())
        return Fail(Exit::PortNotOpened, QStringLiteral("%1: ").arg(PortName()) +
                                             OpenFailure(result, line_->Port().LastOpenError(), device_, baud));
    line_->SetFastReplies(!o_.settle);
    return Exit::Done;
}

Exit Program::Say(const Reply& reply, std::uint8_t station) {
    const QString who = QStringLiteral("station %1 on %2").arg(station).arg(PortName());
    switch (reply.code) {
        case Exit::Done: return Exit::Done;
        case Exit::ExceptionReply:
            return Fail(reply.code, QStringLiteral("%1 refused the request: exception %2 (%3)")
                                        .arg(who)
                                        .arg(reply.exceptionCode, 2, 16, QLatin1Char('0'))
                                        .arg(ExceptionName(reply.exceptionCode)));
        case Exit::NoAnswer: return Fail(reply.code, QStringLiteral("no answer from %1").arg(who));
        case Exit::BadReply:
            return Fail(reply.code,
                        QStringLiteral("%1: a reply with a bad CRC, or one that does not answer the request").arg(who));
        case Exit::Failure: return Fail(reply.code, QStringLiteral("interrupted"));
        default: return Fail(Exit::LineLost, QStringLiteral("the line was lost: %1 went away").arg(device_));
    }
}

Reply Program::Call(const Bytes& request) {
    if (interrupted_) return Reply{Exit::Failure, {}, 0, 0, 0};
    return link_->Call(request);
}

std::optional<Bytes> Program::Ask(const Bytes& request, std::uint8_t station, Exit& code) {
    const Reply reply = Call(request);
    code = Say(reply, station);
    if (code != Exit::Done) return std::nullopt;
    return reply.bytes;
}

std::optional<std::uint16_t> Program::AskValue(const Bytes& request, std::uint8_t station, Exit& code) {
    const auto reply = Ask(request, station, code);
    if (!reply) return std::nullopt;
    return kv27::UnsignedAt(*reply, kv27::kSingleValueHigh);
}

std::optional<Program::Temperatures> Program::AskTemperatures(std::uint8_t station, Exit& code, qint64* at) {
    const Reply reply = Call(kv27::ReadAllTemperatures(station));
    if (at) *at = EpochAt(reply.sentAt ? reply.sentAt : platform::GetTickCount());
    code = reply.code;
    // A failure is said by the caller: a watch says it its own way.
    if (code != Exit::Done) return std::nullopt;
    Temperatures t;
    for (int ch = 1; ch <= kv27::kChannelCount; ++ch)
        t[static_cast<std::size_t>(ch - 1)] = kv27::SignedAt(reply.bytes, kv27::ChannelValueHigh(ch));
    return t;
}

std::optional<std::array<std::int16_t, 4>> Program::AskOffsets(std::uint8_t station, Exit& code) {
    const auto reply = Ask(kv27::ReadAllOffsets(station), station, code);
    if (!reply) return std::nullopt;
    std::array<std::int16_t, 4> offsets{};
    for (int ch = 1; ch <= kv27::kChannelCount; ++ch)
        offsets[static_cast<std::size_t>(ch - 1)] = kv27::SignedAt(*reply, kv27::ChannelValueHigh(ch)).value_or(0);
    return offsets;
}

Exit Program::Read() {
    const auto station = static_cast<std::uint8_t>(o_.station);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    Fields fields = Head(station, now);
    Exit code = Exit::Done;
    const bool all = o_.read == ReadWhat::All;
    if (all || o_.read == ReadWhat::Id) {
        const auto id = AskValue(kv27::ReadId(station), station, code);
        if (!id) return code;
        fields.emplace_back(QStringLiteral("id"), *id);
        fields.emplace_back(QStringLiteral("id_hex"), QStringLiteral("%1").arg(*id, 4, 16, QLatin1Char('0')).toUpper());
    }
    if (all || o_.read == ReadWhat::Settings) {
        const auto address = AskValue(kv27::ReadStationAddress(station), station, code);
        if (!address) return code;
        const auto rate = AskValue(kv27::ReadBaudRate(station), station, code);
        if (!rate) return code;
        const auto parity = AskValue(kv27::ReadParity(station), station, code);
        if (!parity) return code;
        const auto stop = AskValue(kv27::ReadStopBits(station), station, code);
        if (!stop) return code;
        fields.emplace_back(QStringLiteral("address"), *address);
        fields.emplace_back(QStringLiteral("baud"), Rate(*rate));
        fields.emplace_back(QStringLiteral("parity"), Named(kv27::kParityNames, *parity));
        fields.emplace_back(QStringLiteral("stop_bits"), Named(kv27::kStopBitsNames, *stop));
    }
    if (all || o_.read == ReadWhat::Offsets) {
        const auto offsets = AskOffsets(station, code);
        if (!offsets) return code;
        QJsonArray list;
        for (std::int16_t v : *offsets) list.append(Degrees(v));
        fields.emplace_back(QStringLiteral("offsets"), list);
    }
    if (all || o_.read == ReadWhat::Temps) {
        qint64 at = now;
        const auto t = AskTemperatures(station, code, &at);
        if (!t) return Say(Reply{code, {}, 0, 0, 0}, station);
        if (printer_.Mode() == Format::Csv) {
            printer_.Line(QString::fromStdString(trend::CsvHeader()));
            trend::Readings readings;
            for (std::size_t i = 0; i < t->size(); ++i) readings[i] = (*t)[i];
            printer_.Line(QString::fromStdString(trend::CsvLine(LocalAt(at), readings)));
            return Exit::Done;
        }
        QJsonArray list;
        for (const auto& v : *t) list.append(Temperature(v));
        fields.emplace_back(QStringLiteral("temperatures"), list);
    }
    printer_.Write(fields);
    return Exit::Done;
}

Exit Program::CheckBack(const QString& what, std::uint16_t written, std::uint16_t read) {
    if (written == read) return Exit::Done;
    return Fail(Exit::ReadBackDiffers,
                QStringLiteral("%1: wrote %2, the module reads back %3").arg(what).arg(written).arg(read));
}

Exit Program::Set() {
    const auto station = static_cast<std::uint8_t>(o_.station);
    const Setting& s = o_.set;
    Exit code = Exit::Done;
    Fields fields = Head(station, QDateTime::currentMSecsSinceEpoch());
    QString note;

    if (s.what == SetWhat::Offset || s.what == SetWhat::Offsets) {
        std::array<std::int16_t, 4> wanted{};
        std::array<bool, 4> written{};
        Bytes request;
        if (s.what == SetWhat::Offset) {
            wanted[static_cast<std::size_t>(s.channel - 1)] = static_cast<std::int16_t>(s.value);
            written[static_cast<std::size_t>(s.channel - 1)] = true;
            request = kv27::WriteOffset(station, s.channel, static_cast<std::int16_t>(s.value));
        } else {
            wanted = s.offsets;
            written.fill(true);
            request = kv27::WriteAllOffsets(station, s.offsets);
        }
        // Read first: what the module held, and whether the adapter echoes
        // (a write's lone echo is then not yet its answer).
        const auto before = AskOffsets(station, code);
        if (!before) return code;
        if (!Ask(request, station, code)) return code;
        const auto back = AskOffsets(station, code);
        if (!back) return code;
        QJsonArray was, list;
        for (std::int16_t v : *before) was.append(Degrees(v));
        for (std::int16_t v : *back) list.append(Degrees(v));
        fields.emplace_back(QStringLiteral("before"), was);
        fields.emplace_back(QStringLiteral("offsets"), list);
        for (std::size_t i = 0; i < wanted.size(); ++i) {
            if (!written[i] || wanted[i] == (*back)[i]) continue;
            printer_.Write(fields);
            return Fail(Exit::ReadBackDiffers, QStringLiteral("offset CH%1: wrote %2, the module reads back %3")
                                                   .arg(i + 1)
                                                   .arg(wanted[i] / 10.0)
                                                   .arg((*back)[i] / 10.0));
        }
        printer_.Write(fields);
        return Exit::Done;
    }

    Bytes request, readBack;
    QString name;
    QJsonValue shown;
    switch (s.what) {
        case SetWhat::Address:
            request = kv27::WriteStationAddress(station, s.value);
            name = QStringLiteral("address");
            shown = s.value;
            break;
        case SetWhat::Baud:
            request = kv27::WriteBaudRate(station, static_cast<std::uint8_t>(s.value));
            readBack = kv27::ReadBaudRate(station);
            name = QStringLiteral("baud");
            shown = Rate(s.value);
            break;
        case SetWhat::Parity:
            request = kv27::WriteParity(station, static_cast<std::uint8_t>(s.value));
            readBack = kv27::ReadParity(station);
            name = QStringLiteral("parity");
            shown = Named(kv27::kParityNames, s.value);
            break;
        default:
            request = kv27::WriteStopBits(station, static_cast<std::uint8_t>(s.value));
            readBack = kv27::ReadStopBits(station);
            name = QStringLiteral("stop_bits");
            shown = Named(kv27::kStopBitsNames, s.value);
            break;
    }
    // Read first, as for the offsets: the value held and the adapter's echo.
    const Bytes readBefore = s.what == SetWhat::Address ? kv27::ReadStationAddress(station) : readBack;
    const auto before = AskValue(readBefore, station, code);
    if (!before) return code;
    if (!Ask(request, station, code)) return code;
    fields.emplace_back(QStringLiteral("before"), s.what == SetWhat::Address  ? QJsonValue(*before)
                                                  : s.what == SetWhat::Baud   ? Rate(*before)
                                                  : s.what == SetWhat::Parity ? Named(kv27::kParityNames, *before)
                                                                              : Named(kv27::kStopBitsNames, *before));
    fields.emplace_back(name, shown);

    if (s.what == SetWhat::Address) {
        // The module answers at its new address at once, or only after a
        // restart: whichever answers is asked.
        const auto fresh = static_cast<std::uint8_t>(s.value);
        Reply r = Call(kv27::ReadStationAddress(fresh));
        std::uint8_t answeredAt = fresh;
        if (r.code == Exit::NoAnswer && fresh != station) {
            r = Call(kv27::ReadStationAddress(station));
            answeredAt = station;
        }
        if (r.code != Exit::Done) return Say(r, answeredAt);
        const auto back = kv27::UnsignedAt(r.bytes, kv27::kSingleValueHigh).value_or(0);
        fields.emplace_back(QStringLiteral("read_back"), back);
        if (back == s.value && answeredAt != fresh)
            note = QStringLiteral("the module answers at %1 until it restarts").arg(station);
        else if (back == s.value)
            note = QStringLiteral("the module answers at station %1 now: use --station %1").arg(fresh);
        if (!note.isEmpty()) fields.emplace_back(QStringLiteral("note"), note);
        printer_.Write(fields);
        return CheckBack(name, s.value, back);
    }

    // A new rate, parity or stop bits: the module may keep the old line until
    // it restarts, or change at once; in that case the PC follows it.
    Reply r = Call(readBack);
    bool followed = false;
    if (r.code == Exit::NoAnswer) {
        std::uint32_t baud = o_.baud;
        int parity = o_.parity, stop = o_.stopBits;
        if (s.what == SetWhat::Baud) baud = kv27::kBaudRates[s.value];
        if (s.what == SetWhat::Parity) parity = s.value;
        if (s.what == SetWhat::Stop) {
            if (s.value == kv27::kStopBits1_5Position) {
                printer_.Write(fields);
                return Fail(Exit::NoAnswer,
                            QStringLiteral("stop bits: the module no longer answers at the PC's line settings, and "
                                           "a PC port cannot run 1.5 stop bits to read it back"));
            }
            stop = s.value == kv27::kStopBits2Position ? 1 : 0;
        }
        if (const Exit opened = Open(baud, parity, stop); opened != Exit::Done) return opened;
        r = Call(readBack);
        followed = true;
    }
    if (r.code != Exit::Done) {
        printer_.Write(fields);
        return Say(r, station);
    }
    const auto back = kv27::UnsignedAt(r.bytes, kv27::kSingleValueHigh).value_or(0);
    fields.emplace_back(QStringLiteral("read_back"), back == s.value ? shown : QJsonValue(back));
    note = followed ? QStringLiteral("the module runs at the new line settings now")
                    : QStringLiteral("the module keeps its line settings until it restarts");
    fields.emplace_back(QStringLiteral("note"), note);
    printer_.Write(fields);
    return CheckBack(name, s.value, back);
}

Exit Program::Guarded(bool restart) {
    const auto station = static_cast<std::uint8_t>(o_.station);
    const std::uint16_t guard = restart ? line::RestartGuard(kApp) : line::ResetGuard(kApp);
    Exit code = Exit::Done;
    Fields fields = Head(station, QDateTime::currentMSecsSinceEpoch());
    // One module: its ID first, which also tells whether the adapter echoes,
    // so that the write's own echo is not taken for the module's answer.
    // Station 0 reaches every module, whose answers would collide.
    if (station != kv27::kBroadcastAddress) {
        const auto id = AskValue(kv27::ReadId(station), station, code);
        if (!id) return code;
        fields.emplace_back(QStringLiteral("id"), *id);
    }
    const Bytes request = restart ? kv27::Restart(station, guard) : kv27::ResetComm(station, guard);
    if (!Ask(request, station, code)) return code;
    fields.emplace_back(QStringLiteral("done"), restart ? QStringLiteral("restart") : QStringLiteral("reset"));
    if (!restart)
        fields.emplace_back(QStringLiteral("note"),
                            QStringLiteral("station 1, 9600 bit/s, no parity, 1 stop bit once the module restarts"));
    printer_.Write(fields);
    return Exit::Done;
}

Exit Program::Detect() {
    library_ = std::make_unique<serial::QtSerialLibrary>(serial::PortMap::Load(kApp));
    line_ = std::make_unique<line::Line>(*library_);
    std::unique_ptr<line::Lease> lease = line_->Borrow();
    platform::Timer settle;
    detect::cAutoComm engine;
    QEventLoop loop;
    waiting_ = &loop;
    bool found = false;
    QObject::connect(
        &engine, &detect::cAutoComm::StartDetect, &engine,
        [this](int port, int baud) {
            if (printer_.Mode() == Format::Json)
                printer_.Write({{QStringLiteral("time"), Printer::UtcTime(QDateTime::currentMSecsSinceEpoch())},
                                {QStringLiteral("event"), QStringLiteral("try")},
                                {QStringLiteral("port"), QStringLiteral("COM%1").arg(port)},
                                {QStringLiteral("baud"), baud}});
        },
        Qt::DirectConnection);
    QObject::connect(
        &engine, &detect::cAutoComm::RecvData, &engine,
        [&](Bytes& data, bool& goOn) {
            goOn = false;
            found = true;
            Fields fields{{QStringLiteral("time"), Printer::UtcTime(QDateTime::currentMSecsSinceEpoch())},
                          {QStringLiteral("event"), QStringLiteral("found")},
                          {QStringLiteral("port"), QStringLiteral("COM%1").arg(engine.ComPort())},
                          {QStringLiteral("device"), QString::fromStdString(library_->DeviceName(engine.ComPort()))},
                          {QStringLiteral("baud"), engine.Baudrate()}};
            // The probe reads registers 0 to 4: the station address is the second.
            if (const auto station = kv27::UnsignedAt(data, kv27::kSingleValueHigh + 2))
                fields.emplace_back(QStringLiteral("station"), *station);
            printer_.Write(fields);
        },
        Qt::DirectConnection);
    QObject::connect(
        &engine, &detect::cAutoComm::AllOK, &engine, [&] { loop.quit(); }, Qt::DirectConnection);
    lease->WhenReady([&] {
        engine.InitComm(lease->Port(), &settle, kv27::RequestFrame(kv27::Probe()));
        engine.StartAutoDetect();
    });
    if (engine.DetectState() != detect::cAutoComm::Idle || !lease->Ready()) loop.exec();
    waiting_ = nullptr;
    engine.Detach();
    lease.reset();
    if (interrupted_) return Fail(Exit::Failure, QStringLiteral("detection interrupted"));
    if (!found)
        return Fail(Exit::NoAnswer, QStringLiteral("no module answered on COM%1 to COM%2 at any rate")
                                        .arg(detect::cAutoComm::kFirstPort)
                                        .arg(detect::cAutoComm::kLastPort));
    return Exit::Done;
}

Exit Program::Scan() {
    std::unique_ptr<line::Lease> lease = line_->Borrow();
    scan::CommScanLine scanLine(line_->Port());
    scan::StationScan engine(scanLine);
    QEventLoop loop;
    waiting_ = &loop;
    scan::ScanEnd how = scan::ScanEnd::Completed;
    QObject::connect(&engine, &scan::StationScan::Heard, &engine, [&](const scan::Station& st) {
        static const char* kVerdicts[] = {"answer", "exception", "collision", "foreign"};
        Fields fields{{QStringLiteral("time"), Printer::UtcTime(QDateTime::currentMSecsSinceEpoch())},
                      {QStringLiteral("event"), QStringLiteral("station")},
                      {QStringLiteral("address"), st.address},
                      {QStringLiteral("verdict"), QString::fromLatin1(kVerdicts[static_cast<int>(st.verdict)])}};
        if (st.verdict == scan::Verdict::Answer) fields.emplace_back(QStringLiteral("id"), st.id);
        if (st.verdict == scan::Verdict::Exception) fields.emplace_back(QStringLiteral("exception"), st.exceptionCode);
        fields.emplace_back(QStringLiteral("answer_ms"), st.answerMs);
        if (printer_.Mode() == Format::Json) {
            printer_.Write(fields);
        } else {
            QString line = QStringLiteral("station %1").arg(st.address, 3);
            line += st.verdict == scan::Verdict::Answer ? QStringLiteral("  id %1").arg(st.id)
                                                        : QStringLiteral("  ") + fields[3].second.toString();
            printer_.Line(line + QStringLiteral("  (%1 ms)").arg(st.answerMs));
        }
    });
    QObject::connect(&engine, &scan::StationScan::Ended, &engine, [&](scan::ScanEnd end) {
        how = end;
        loop.quit();
    });
    bool started = false;
    lease->WhenReady([&] {
        started = engine.Start({o_.scanFirst, o_.scanLast, scan::timing::kDefaultTurnaroundMs});
        if (!started) loop.quit();
    });
    if (!started || engine.Running()) loop.exec();
    if (interrupted_ && engine.Running()) engine.Stop();
    waiting_ = nullptr;
    lease.reset();
    if (how == scan::ScanEnd::LineLost) return Say(Reply{Exit::LineLost, {}, 0, 0, 0}, 0);
    const int found = engine.FoundCount();
    if (printer_.Mode() == Format::Json)
        printer_.Write({{QStringLiteral("time"), Printer::UtcTime(QDateTime::currentMSecsSinceEpoch())},
                        {QStringLiteral("event"), QStringLiteral("scan_end")},
                        {QStringLiteral("from"), o_.scanFirst},
                        {QStringLiteral("to"), o_.scanLast},
                        {QStringLiteral("found"), found},
                        {QStringLiteral("complete"), how == scan::ScanEnd::Completed}});
    else
        printer_.Line(QStringLiteral("%1 station(s) found at %2 to %3").arg(found).arg(o_.scanFirst).arg(o_.scanLast));
    if (how == scan::ScanEnd::Stopped) return Exit::Failure;
    return found ? Exit::Done : Exit::NoAnswer;
}

void Program::WaitMs(int ms) {
    if (ms <= 0 || interrupted_) return;
    QEventLoop loop;
    waiting_ = &loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    waiting_ = nullptr;
}

Exit Program::Watch() {
    const auto station = static_cast<std::uint8_t>(o_.station);
    if (printer_.Mode() == Format::Csv) printer_.Line(QString::fromStdString(trend::CsvHeader()));
    long long made = 0, lost = 0;
    Exit end = Exit::Done;
    const platform::Tick start = platform::GetTickCount();
    while (!interrupted_ && (!o_.count || made < *o_.count)) {
        Exit code = Exit::Done;
        qint64 at = 0;
        const auto t = AskTemperatures(station, code, &at);
        if (interrupted_ && code == Exit::Failure) break;
        ++made;
        trend::Readings readings;
        if (t)
            for (std::size_t i = 0; i < t->size(); ++i) readings[i] = (*t)[i];
        else
            ++lost;
        if (printer_.Mode() == Format::Csv) {
            printer_.Line(QString::fromStdString(trend::CsvLine(LocalAt(at), readings)));
        } else if (printer_.Mode() == Format::Json) {
            Fields fields = Head(station, at);
            if (t) {
                QJsonArray list;
                for (const auto& v : *t) list.append(Temperature(v));
                fields.emplace_back(QStringLiteral("temperatures"), list);
            } else {
                static const char* kWhy[] = {"", "", "", "", "no answer", "exception", "bad reply", "", "line lost"};
                fields.emplace_back(QStringLiteral("error"), QString::fromLatin1(kWhy[static_cast<int>(code)]));
            }
            printer_.Write(fields);
        } else {
            QString line = QDateTime::fromMSecsSinceEpoch(at).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
            if (!t) line += QStringLiteral("  no reading");
            for (const auto& v : readings)
                if (t) line += QStringLiteral("  ") + Printer::Tenths(Temperature(v)).rightJustified(7);
            printer_.Line(line);
        }
        if (code == Exit::LineLost) {
            end = Say(Reply{code, {}, 0, 0, 0}, station);
            break;
        }
        if (!t && o_.strict) {
            end = Say(Reply{code, {}, 0, 0, 0}, station);
            break;
        }
        if (o_.count && made >= *o_.count) break;
        // Readings keep to their slots: start + n × interval.
        const platform::Tick due =
            start + static_cast<platform::Tick>(made) * static_cast<platform::Tick>(o_.intervalMs);
        const platform::Tick now = platform::GetTickCount();
        WaitMs(due > now ? static_cast<int>(due - now) : 0);
    }
    if (printer_.Mode() == Format::Json)
        printer_.Write({{QStringLiteral("time"), Printer::UtcTime(QDateTime::currentMSecsSinceEpoch())},
                        {QStringLiteral("event"), QStringLiteral("watch_end")},
                        {QStringLiteral("readings"), made},
                        {QStringLiteral("lost"), lost}});
    else
        Note(QStringLiteral("watch: %1 readings, %2 lost").arg(made).arg(lost));
    return end;
}

void Program::WriteStats() {
    const line::LinkStats& stats = line_->Requests().Stats();
    std::vector<line::StationRow> rows = stats.Rows();
    rows.push_back(stats.Total());
    for (const line::StationRow& row : rows) {
        Fields fields{
            {QStringLiteral("event"), QStringLiteral("stats")},
            {QStringLiteral("station"), row.total ? QJsonValue(QStringLiteral("all")) : QJsonValue(row.station)},
            {QStringLiteral("sent"), static_cast<qint64>(row.sent)},
            {QStringLiteral("answered"), static_cast<qint64>(row.answered)},
            {QStringLiteral("no_answer"), static_cast<qint64>(row.noAnswer)},
            {QStringLiteral("bad_crc"), static_cast<qint64>(row.badCrc)},
            {QStringLiteral("exception"), static_cast<qint64>(row.exception)},
            {QStringLiteral("not_an_answer"), static_cast<qint64>(row.notAnAnswer)}};
        if (row.turnaround) {
            const line::TurnaroundSummary& t = *row.turnaround;
            fields.emplace_back(QStringLiteral("turnaround_ms"),
                                QJsonObject{{QStringLiteral("min"), static_cast<qint64>(t.min)},
                                            {QStringLiteral("median"), static_cast<qint64>(t.median)},
                                            {QStringLiteral("p95"), static_cast<qint64>(t.p95)},
                                            {QStringLiteral("max"), static_cast<qint64>(t.max)}});
        }
        if (printer_.Mode() == Format::Json) {
            printer_.Write(fields);
            continue;
        }
        // Statistics go to standard error beside CSV, which must stay one table.
        QString line = QStringLiteral(
                           "stats %1: sent %2, answered %3, no answer %4, bad CRC %5, exception %6, "
                           "not an answer %7")
                           .arg(row.total ? QStringLiteral("all") : QString::number(row.station))
                           .arg(row.sent)
                           .arg(row.answered)
                           .arg(row.noAnswer)
                           .arg(row.badCrc)
                           .arg(row.exception)
                           .arg(row.notAnAnswer);
        if (row.turnaround)
            line += QStringLiteral(", turnaround ms min %1 median %2 p95 %3 max %4")
                        .arg(row.turnaround->min)
                        .arg(row.turnaround->median)
                        .arg(row.turnaround->p95)
                        .arg(row.turnaround->max);
        if (printer_.Mode() == Format::Csv)
            Note(line);
        else
            printer_.Line(line);
    }
}

}  // namespace ctl

namespace ctl {

Fields Program::ProfileFields(const profile::Profile& p) const {
    Fields fields;
    if (p.station) fields.emplace_back(QStringLiteral("address"), *p.station);
    if (p.baud) fields.emplace_back(QStringLiteral("baud"), static_cast<double>(*p.baud));
    if (p.parity) fields.emplace_back(QStringLiteral("parity"), profile::ProfileFile::ParityText(*p.parity));
    if (p.stopBits) fields.emplace_back(QStringLiteral("stop_bits"), profile::ProfileFile::StopBitsText(*p.stopBits));
    QJsonArray offsets;
    for (const auto& v : p.offsets) offsets.append(v ? Degrees(*v) : QJsonValue::Null);
    fields.emplace_back(QStringLiteral("offsets"), offsets);
    return fields;
}

std::optional<profile::Profile> Program::AskProfile(std::uint8_t station, Exit& code) {
    profile::Profile read;
    for (const profile::Step& step : profile::ReadPlan(station)) {
        const Bytes request(step.frame.begin(), step.frame.end() - 2);
        const auto reply = Ask(request, station, code);
        if (!reply) return std::nullopt;
        if (!profile::TakeReading(step.setting, *reply, read)) {
            code = Fail(Exit::BadReply, QStringLiteral("station %1 reports a value no module can have: %2")
                                            .arg(station)
                                            .arg(QString::fromStdString(kv27::GetHEXString(*reply))));
            return std::nullopt;
        }
    }
    return read;
}

Exit Program::Save() {
    const auto station = static_cast<std::uint8_t>(o_.station);
    Exit code = Exit::Done;
    const auto read = AskProfile(station, code);
    if (!read) return code;
    profile::FileError error;
    const QString path = QString::fromStdString(o_.file);
    if (!profile::ProfileFile::Save(path, *read, error)) return Fail(Exit::Failure, error.message);
    Fields fields = Head(station, QDateTime::currentMSecsSinceEpoch());
    fields.emplace_back(QStringLiteral("saved"), path);
    for (auto& field : ProfileFields(*read)) fields.push_back(std::move(field));
    printer_.Write(fields);
    return Exit::Done;
}

Exit Program::Apply() {
    const QString path = QString::fromStdString(o_.file);
    const profile::Profile* wanted = wanted_.get();
    auto station = static_cast<std::uint8_t>(o_.station);
    Exit code = Exit::Done;
    // What the module holds first: only what differs is written, and the
    // line learns whether the adapter echoes before the first write.
    const auto current = AskProfile(station, code);
    if (!current) return code;
    if (!WriteProfile(*wanted, *current, station, code)) return code;
    const auto back = AskProfile(station, code);
    if (!back) return code;
    const auto differences = profile::ProfileDiff::Compare(*wanted, *back);
    Fields fields = Head(station, QDateTime::currentMSecsSinceEpoch());
    fields.emplace_back(QStringLiteral("applied"), path);
    for (auto& field : ProfileFields(*back)) fields.push_back(std::move(field));
    fields.emplace_back(QStringLiteral("differences"), static_cast<int>(differences.size()));
    if (wanted->ChangesLine())
        fields.emplace_back(QStringLiteral("note"),
                            QStringLiteral("the module now answers at station %1, %2 bit/s").arg(station).arg(o_.baud));
    printer_.Write(fields);
    for (const profile::Difference& d : differences) Note(profile::ProfileDiff::Describe(d));
    if (!differences.empty()) return Exit::ReadBackDiffers;
    if (o_.restartAfter) {
        o_.station = station;
        return Guarded(true);
    }
    return Exit::Done;
}

}  // namespace ctl

namespace ctl {

bool Program::WriteProfile(const profile::Profile& wanted, const profile::Profile& current, std::uint8_t& station,
                           Exit& code) {
    profile::PlanOptions plan;
    plan.restart = false;  // after the read-back, when asked for
    for (const profile::Step& step : profile::WritePlan(wanted, station, &current, plan)) {
        const Bytes request(step.frame.begin(), step.frame.end() - 2);
        if (!Ask(request, step.target, code)) return false;
        // The module runs at a new line setting once it has answered its
        // write: the PC follows before the next request.
        bool follow = true;
        switch (step.setting) {
            case profile::Setting::Baud: o_.baud = step.value; break;
            case profile::Setting::Parity: o_.parity = static_cast<int>(step.value); break;
            case profile::Setting::StopBits: o_.stopBits = step.value == kv27::kStopBits2Position ? 1 : 0; break;
            default: follow = false; break;
        }
        if (follow && (code = Open(o_.baud, o_.parity, o_.stopBits)) != Exit::Done) return false;
        station = profile::TargetAfter(step);
    }
    return true;
}

}  // namespace ctl
