/*
 * Creates new records and converts their parts to text and JSON. A new record gets a fresh UUID,
 * the current UTC time, the host name, the operator (the effective account's login name when none
 * is given) and the application name with the build version. Kinds and outcomes map to and from
 * names by their position in fixed tables, so each table must follow its enum's order. Times are
 * written as millisecond UTC text, and ToJson puts a whole record into one flat object.
 */
#include "Record.h"

#include <QCoreApplication>
#include <QSysInfo>
#include <QUuid>

#include <array>
#include <pwd.h>
#include <unistd.h>

namespace records {
namespace {

// In the order of Kind.
const std::array<const char*, 6> kKindNames = {"commission", "apply", "set", "calibration", "restart", "reset"};
// In the order of Status.
const std::array<const char*, 3> kOutcomeNames = {"ok", "failed", "refused"};

}  // namespace

QString Record::ResultText() const {
    const QString name = OutcomeName(outcome);
    // An empty detail leaves just the outcome name, e.g. failed; otherwise the result reads
    // failed: followed by the detail.
    return detail.isEmpty() ? name : QStringLiteral("%1: %2").arg(name, detail);
}

QString LoginName() {
    // The account's own name: $USER may be anything the caller set.
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name) return QString::fromLocal8Bit(pw->pw_name);
    // Falls back to $USER only when the password database has no entry for the effective user.
    return qEnvironmentVariable("USER");
}

Record NewRecord(Kind kind, const QString& operatorName) {
    Record r;
    r.uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    r.at = QDateTime::currentDateTimeUtc();
    r.host = QSysInfo::machineHostName();
    r.operatorName = operatorName.isEmpty() ? LoginName() : operatorName;
    r.kind = kind;
    r.program = QStringLiteral("%1 %2").arg(QCoreApplication::applicationName(), QStringLiteral(KV27_VERSION));
    return r;
}

// The kind's numeric value indexes kKindNames directly, so it must be one of the six listed kinds.
QString KindName(Kind kind) { return QString::fromLatin1(kKindNames[static_cast<std::size_t>(kind)]); }

// A linear search over the names; an unknown name gives nullopt rather than a default kind.
std::optional<Kind> KindFromName(const QString& name) {
    for (std::size_t i = 0; i < kKindNames.size(); ++i)
        if (name == QLatin1String(kKindNames[i])) return static_cast<Kind>(i);
    return std::nullopt;
}

QString OutcomeName(Status outcome) { return QString::fromLatin1(kOutcomeNames[static_cast<std::size_t>(outcome)]); }

std::optional<Status> OutcomeFromName(const QString& name) {
    for (std::size_t i = 0; i < kOutcomeNames.size(); ++i)
        if (name == QLatin1String(kOutcomeNames[i])) return static_cast<Status>(i);
    return std::nullopt;
}

// Converts to UTC first, then writes fixed-width text with milliseconds and a trailing Z, e.g.
// 2026-12-14T08:00:00.000Z.
QString UtcText(const QDateTime& at) { return at.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")); }

QJsonObject ToJson(const Record& r) {
    // Unset module ids and stations, like an empty serial, become JSON null rather than 0 or an
    // empty string.
    const auto optional = [](const std::optional<int>& v) { return v ? QJsonValue(*v) : QJsonValue(); };
    return {{QStringLiteral("uuid"), r.uuid},
            {QStringLiteral("time"), UtcText(r.at)},
            {QStringLiteral("kind"), KindName(r.kind)},
            {QStringLiteral("host"), r.host},
            {QStringLiteral("operator"), r.operatorName},
            {QStringLiteral("serial"), r.serial.isEmpty() ? QJsonValue() : QJsonValue(r.serial)},
            {QStringLiteral("id"), optional(r.moduleId)},
            {QStringLiteral("station"), optional(r.station)},
            {QStringLiteral("line_before"), r.lineBefore},
            {QStringLiteral("line_after"), r.lineAfter},
            {QStringLiteral("values_before"), r.valuesBefore},
            {QStringLiteral("values_after"), r.valuesAfter},
            {QStringLiteral("result"), OutcomeName(r.outcome)},
            {QStringLiteral("detail"), r.detail},
            {QStringLiteral("details"), r.details},
            {QStringLiteral("program"), r.program}};
}

}  // namespace records
