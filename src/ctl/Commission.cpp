// kv27-ctl commission: the end-of-line loop, module after module. Part of
// Program: it drives the same line, link and printer as the other commands.

#include "Commission.h"

#include "Values.h"
#include "line/Exchange.h"
#include "line/Guards.h"
#include "line/Line.h"
#include "platform/CsvField.h"
#include "platform/TickCount.h"
#include "profile/Profile.h"
#include "profile/ProfileDiff.h"
#include "profile/ProfileFile.h"
#include "protocol/RegisterMap.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QStringList>

namespace ctl {
namespace {

// While looking for a module, an answer has this long to begin: a module
// that is there answers within milliseconds, and the search goes round
// every rate.
constexpr int kSearchTurnaroundMs = 100;
constexpr int kSearchPauseMs = 200;
// After its restart a module may take this long to answer again.
constexpr int kFindAgainMs = 5000;
constexpr int kFindAgainStepMs = 100;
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
        // Else as detection does: the probe, to every module, at every rate.
        for (std::uint32_t rate : kv27::kBaudRates) {
            if (rate == kv27::kUnsupportedRate || interrupted_) continue;
            o_.baud = rate;
            if ((code = Open(o_.baud, o_.parity, o_.stopBits)) != Exit::Done) return false;
            const Reply r = Call(kv27::Probe());
            if (r.code == Exit::Done && !r.bytes.empty()) {
                station = r.bytes[0];  // a module answers with its own address
                return true;
            }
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

Exit CommissionCommand::CommissionOne(std::uint8_t station, Fields& row) {
    const profile::Profile& wanted = *wanted_;
    Exit code = Exit::Done;
    const auto id = AskValue(kv27::ReadId(station), station, code);
    if (!id) return code;
    row.emplace_back(QStringLiteral("id"), *id);
    const auto before = AskProfile(station, code);
    if (!before) return code;
    AddSettings(row, *before, QStringLiteral("_before"));
    // Another module at the profile's station would answer with this one.
    if (*wanted.station != station && Call(kv27::ReadId(*wanted.station)).code != Exit::NoAnswer) {
        row.emplace_back(QStringLiteral("result"),
                         QStringLiteral("refused: station %1 already answers on the line").arg(*wanted.station));
        return Exit::Failure;
    }
    if (!WriteProfile(wanted, *before, station, code)) return code;
    if (!Ask(kv27::Restart(station, line::RestartGuard(kApp)), station, code)) return code;
    // Found again at its new settings, then everything read back.
    const platform::Tick start = platform::GetTickCount();
    Reply again = Call(kv27::ReadId(station));
    while (again.code == Exit::NoAnswer && !interrupted_ &&
           platform::GetTickCount() - start < static_cast<platform::Tick>(kFindAgainMs)) {
        WaitMs(kFindAgainStepMs);
        again = Call(kv27::ReadId(station));
    }
    if (again.code != Exit::Done) return Say(again, station);
    const auto after = AskProfile(station, code);
    if (!after) return code;
    AddSettings(row, *after, QString());
    QJsonArray offsets;
    for (const auto& v : after->offsets) offsets.append(v ? Degrees(*v) : QJsonValue::Null);
    row.emplace_back(QStringLiteral("offsets"), offsets);
    QStringList differs;
    for (const profile::Difference& d : profile::ProfileDiff::Compare(wanted, *after))
        differs << profile::ProfileDiff::Describe(d);
    if (kv27::UnsignedAt(again.bytes, kv27::kSingleValueHigh) != *id)
        differs << QStringLiteral("another module answers at station %1").arg(station);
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
