// kv27-ctl commission: the end-of-line loop, module after module. Part of
// Program: it drives the same line, link and printer as the other commands.

#include "Commission.h"

#include "CommissionRun.h"

#include "Values.h"
#include "detect/cAutoComm.h"
#include "line/Exchange.h"
#include "line/Guards.h"
#include "line/Lease.h"
#include "line/Line.h"
#include "platform/CsvField.h"
#include "platform/TickCount.h"
#include "platform/Timer.h"
#include "profile/Profile.h"
#include "profile/ProfileDiff.h"
#include "profile/ProfileFile.h"
#include "protocol/RegisterMap.h"

#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QStringList>

#include <memory>
#include <optional>

namespace ctl {
namespace {

// While looking for a module at its factory settings, an answer has this
// long to begin: a module that is there answers within milliseconds.
constexpr int kSearchTurnaroundMs = 100;
constexpr int kSearchPauseMs = 200;
// A module silent this long has been taken off the station.
constexpr int kRemovedAfterMs = 2000;
constexpr int kRemovalStepMs = 200;

const QString kApp = QString::fromLatin1(Context::kConsoleApp);

// The row's fields as columns, its offsets one column each (offset_1 to
// offset_4). A report begun before the address had that name everywhere
// says station_before and station for the same two columns.
const QStringList kReportColumns = {
    QStringLiteral("time"),           QStringLiteral("id"),
    QStringLiteral("address_before"), QStringLiteral("baud_before"),
    QStringLiteral("parity_before"),  QStringLiteral("stop_bits_before"),
    QStringLiteral("address"),        QStringLiteral("baud"),
    QStringLiteral("parity"),         QStringLiteral("stop_bits"),
    QStringLiteral("offset_1"),       QStringLiteral("offset_2"),
    QStringLiteral("offset_3"),       QStringLiteral("offset_4"),
    QStringLiteral("result"),
};
const QString kOffsetColumn = QStringLiteral("offset_");

QString Cell(const QJsonValue& v) {
    if (v.isNull() || v.isUndefined()) return {};
    return v.isDouble() ? QString::number(v.toDouble()) : v.toString();
}

// Appends one row, with the header first when the file is new or empty.
bool AppendRow(const QString& path, const Fields& fields, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        error = file.errorString();
        return false;
    }
    const auto field = [&fields](const QString& wanted) {
        for (const auto& [name, v] : fields)
            if (name == wanted) return v;
        return QJsonValue();
    };
    QStringList cells;
    for (const QString& column : kReportColumns) {
        if (column.startsWith(kOffsetColumn))
            cells << Cell(field(QStringLiteral("offsets")).toArray().at(column.mid(kOffsetColumn.size()).toInt() - 1));
        else
            cells << Cell(field(column));
    }
    QByteArray text;
    if (file.size() == 0) text += platform::CsvRow(kReportColumns).toUtf8() + '\n';
    text += platform::CsvRow(cells).toUtf8() + '\n';
    if (file.write(text) != text.size() || !file.flush()) {
        error = file.errorString();
        return false;
    }
    return true;
}

void AddSettings(Fields& row, const profile::Profile& p, const QString& suffix) {
    row.emplace_back(QStringLiteral("address") + suffix, p.station ? QJsonValue(*p.station) : QJsonValue());
    row.emplace_back(QStringLiteral("baud") + suffix, p.baud ? QJsonValue(static_cast<double>(*p.baud)) : QJsonValue());
    row.emplace_back(QStringLiteral("parity") + suffix,
                     p.parity ? QJsonValue(profile::ProfileFile::ParityText(*p.parity)) : QJsonValue());
    row.emplace_back(QStringLiteral("stop_bits") + suffix,
                     p.stopBits ? QJsonValue(profile::ProfileFile::StopBitsText(*p.stopBits)) : QJsonValue());
}

// A module that answered detection's probe: its address and the rate it runs at.
struct Heard {
    std::uint8_t station = 0;
    std::uint32_t baud = 0;
};

// Detection's engine on the program's port alone, rate after rate at 8N1:
// the first module that answers its probe. `waiting` holds the event loop
// meanwhile, for an interrupt to end it.
std::optional<Heard> ProbeEveryRate(line::Line& line, int port, QObject*& waiting) {
    std::unique_ptr<line::Lease> lease = line.Borrow({}, line::Lease::Use::Port);
    if (!lease) return std::nullopt;
    platform::Timer settle;
    detect::cAutoComm engine;
    engine.SetPorts(port, port);
    std::optional<Heard> heard;
    QEventLoop loop;
    QObject::connect(
        &engine, &detect::cAutoComm::RecvData, &engine,
        [&](Bytes& data, bool& goOn) {
            goOn = false;
            // A module answers with its own address.
            heard = Heard{data.at(0), static_cast<std::uint32_t>(engine.Baudrate())};
        },
        Qt::DirectConnection);
    QObject::connect(&engine, &detect::cAutoComm::AllOK, &loop, &QEventLoop::quit, Qt::DirectConnection);
    lease->WhenReady([&] {
        lease->Lend(engine, &settle, kv27::RequestFrame(kv27::Probe()));
        engine.StartAutoDetect();
    });
    waiting = &loop;
    if (engine.DetectState() != detect::cAutoComm::Idle || !lease->Ready()) loop.exec();
    waiting = nullptr;
    engine.Detach();
    return heard;
}

}  // namespace

bool CommissionCommand::FindModule(std::uint8_t& station, Exit& code) {
    while (!interrupted_) {
        // As it comes from the box: 9600 8N1, station 1.
        o_.baud = 9600;
        o_.parity = 0;
        o_.stopBits = 0;
        if ((code = Open(o_.baud, o_.parity, o_.stopBits)) != Exit::Done) return false;
        if (Call(kv27::ReadId(kv27::kDefaultStationAddress)).code == Exit::Done) {
            station = kv27::kDefaultStationAddress;
            return true;
        }
        // Else detection itself, on this port: the probe, to every module, at every rate.
        if (const auto heard = ProbeEveryRate(*line_, portNumber_, waiting_)) {
            o_.baud = heard->baud;
            if ((code = Open(o_.baud, o_.parity, o_.stopBits)) != Exit::Done) return false;
            station = heard->station;
            return true;
        }
        WaitMs(kSearchPauseMs);
    }
    return false;
}

void CommissionCommand::AwaitRemoval(std::uint8_t station) {
    platform::Tick lastHeard = platform::GetTickCount();
    while (!interrupted_) {
        const Reply r = Call(kv27::ReadId(station));
        const platform::Tick now = platform::GetTickCount();
        if (r.code != Exit::NoAnswer) lastHeard = now;
        if (now - lastHeard >= static_cast<platform::Tick>(kRemovedAfterMs)) return;
        WaitMs(kRemovalStepMs);
    }
}

Exit CommissionCommand::CommissionOne(std::uint8_t& station, Fields& row) {
    const profile::Profile& wanted = *wanted_;
    CommissionRun run(*link_, wanted, station, kApp, interrupted_);
    Exit code = Exit::Done;
    const bool ran = RunSteps(run.Steps(), run.Station(), code);
    // Its removal is awaited where it answers now.
    station = run.AnswersAt();
    if (run.Id()) row.emplace_back(QStringLiteral("id"), *run.Id());
    if (run.Before()) AddSettings(row, *run.Before(), QStringLiteral("_before"));
    if (!ran) return code;
    if (run.Refused()) {
        row.emplace_back(QStringLiteral("result"),
                         QStringLiteral("refused: station %1 already answers on the line").arg(*wanted.station));
        return Exit::Failure;
    }
    // Not found again at its new settings.
    if (!run.Again()) return Exit::Failure;
    if (run.Again()->code != Exit::Done) return Say(*run.Again(), run.Station());
    const profile::Profile& after = run.After();
    AddSettings(row, after, QString());
    QJsonArray offsets;
    for (const auto& v : after.offsets) offsets.append(v ? Degrees(*v) : QJsonValue::Null);
    row.emplace_back(QStringLiteral("offsets"), offsets);
    QStringList differs;
    for (const profile::Difference& d : profile::ProfileDiff::Compare(wanted, after))
        differs << profile::ProfileDiff::Describe(d);
    if (kv27::UnsignedAt(run.Again()->bytes, kv27::kSingleValueHigh) != *run.Id())
        differs << QStringLiteral("another module answers at station %1").arg(run.Station());
    row.emplace_back(QStringLiteral("result"), differs.isEmpty()
                                                   ? QStringLiteral("ok")
                                                   : QStringLiteral("failed: ") + differs.join(QStringLiteral("; ")));
    return differs.isEmpty() ? Exit::Done : Exit::ReadBackDiffers;
}

Exit CommissionCommand::Commission() {
    if (!o_.timeoutMs) line_->Exchange().SetTurnaroundMs(kSearchTurnaroundMs);
    int done = 0, ok = 0, failed = 0, refused = 0;
    Exit worst = Exit::Done;
    while (!interrupted_) {
        std::uint8_t station = 0;
        Exit code = Exit::Done;
        Progress(QStringLiteral("commission: waiting for a module (Ctrl+C ends)"));
        if (!FindModule(station, code)) {
            if (code != Exit::Done) return code;  // the port is gone
            break;                                // interrupted while waiting
        }
        if (!TakeSerial(station)) break;  // records: the module's serial number, before it is written
        Fields row{{QStringLiteral("time"), Printer::UtcTime(QDateTime::currentMSecsSinceEpoch())},
                   {QStringLiteral("station"), station}};
        Progress(QStringLiteral("commission: the module at station %1 found, commissioning it").arg(station));
        code = CommissionOne(station, row);
        bool hasResult = false;
        for (const auto& field : row) hasResult |= field.first == QStringLiteral("result");
        if (!hasResult)
            row.emplace_back(QStringLiteral("result"),
                             QStringLiteral("error: exit status %1").arg(static_cast<int>(code)));
        ++done;
        if (code == Exit::Done)
            ++ok;
        else if (code == Exit::Failure)
            ++refused;
        else
            ++failed;
        // A module that fails verification outweighs one that was refused.
        if (code != Exit::Done && (worst == Exit::Done || code == Exit::ReadBackDiffers)) worst = code;
        EndProgress();
        printer_.Write(row);
        RecordRow(row);  // records: the module's report as its record
        QString error;
        if (!o_.report.empty() && !AppendRow(QString::fromStdString(o_.report), row, error))
            return Fail(Exit::Failure, QStringLiteral("%1: %2").arg(QString::fromStdString(o_.report), error));
        if (code == Exit::LineLost || code == Exit::PortNotOpened) return code;
        if (recordFailed_) return Exit::Failure;  // records: no module written without its record
        if (!o_.repeat) break;
        Progress(QStringLiteral("commission: waiting until the module is taken off (Ctrl+C ends)"));
        AwaitRemoval(station);
    }
    EndProgress();
    const QString summary = QStringLiteral("commission: %1 module(s), %2 ok, %3 failed, %4 refused")
                                .arg(done)
                                .arg(ok)
                                .arg(failed)
                                .arg(refused);
    if (printer_.Mode() == Format::Json)
        printer_.Write({{QStringLiteral("time"), Printer::UtcTime(QDateTime::currentMSecsSinceEpoch())},
                        {QStringLiteral("event"), QStringLiteral("commission_end")},
                        {QStringLiteral("modules"), done},
                        {QStringLiteral("ok"), ok},
                        {QStringLiteral("failed"), failed},
                        {QStringLiteral("refused"), refused}});
    else
        Note(summary);
    return worst;
}

}  // namespace ctl
