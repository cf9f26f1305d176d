/*
 * Maps a Record to and from a row of the records table. Bind adds the sixteen values in the order
 * of Insert's placeholders. Read takes columns by position in Select's order. For PostgreSQL,
 * Select casts to text and formats the time as UtcText writes it, so Read parses both stores
 * alike.
 */
#include "RecordRows.h"

#include <QJsonDocument>
#include <QSqlQuery>
#include <QVariant>

namespace records {
namespace {

// An empty object binds a null string, so the column holds NULL rather than {}. Object reads that
// NULL back as an empty object.
QVariant Json(const QJsonObject& o) {
    if (o.isEmpty()) return QVariant(QMetaType::fromType<QString>());
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Text that is not a JSON object, NULL included, reads as an empty object.
QJsonObject Object(const QVariant& v) { return QJsonDocument::fromJson(v.toString().toUtf8()).object(); }

// An absent number binds a typed NULL.
QVariant Number(const std::optional<int>& v) { return v ? QVariant(*v) : QVariant(QMetaType::fromType<int>()); }

// NULL reads back as no value; anything else goes through toInt.
std::optional<int> Number(const QVariant& v) {
    if (v.isNull()) return std::nullopt;
    return v.toInt();
}

}  // namespace

QString RecordRows::Insert(Dialect dialect) {
    Q_UNUSED(dialect);  // both speak the same upsert
    return QStringLiteral(
        "INSERT INTO records (uuid, at, host, operator, serial, module_id, station, kind, line_before, line_after, "
        "values_before, values_after, outcome, detail, details, program) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
        "?, ?, ?, ?, ?) ON CONFLICT (uuid) DO NOTHING");
}

void RecordRows::Bind(QSqlQuery& q, const Record& r) {
    q.addBindValue(r.uuid);
    q.addBindValue(UtcText(r.at));
    q.addBindValue(r.host);
    q.addBindValue(r.operatorName);
    // An empty serial is stored as NULL, and Read gives it back as an empty string. An empty
    // detail stays an empty string.
    q.addBindValue(r.serial.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(r.serial));
    q.addBindValue(Number(r.moduleId));
    q.addBindValue(Number(r.station));
    q.addBindValue(KindName(r.kind));
    q.addBindValue(Json(r.lineBefore));
    q.addBindValue(Json(r.lineAfter));
    q.addBindValue(Json(r.valuesBefore));
    q.addBindValue(Json(r.valuesAfter));
    q.addBindValue(OutcomeName(r.outcome));
    q.addBindValue(r.detail);
    q.addBindValue(Json(r.details));
    q.addBindValue(r.program);
}

QString RecordRows::Select(Dialect dialect) {
    // The plant keeps real types; they are read back as the local file keeps
    // them, so that both give the same record.
    if (dialect == Dialect::PostgreSQL)
        return QStringLiteral(
            "uuid::text, to_char(at AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"'), host, operator, "
            "serial, module_id, station, kind, line_before::text, line_after::text, values_before::text, "
            "values_after::text, outcome, detail, details::text, program");
    return QStringLiteral(
        "uuid, at, host, operator, serial, module_id, station, kind, line_before, line_after, values_before, "
        "values_after, outcome, detail, details, program");
}

Record RecordRows::Read(const QSqlQuery& q) {
    Record r;
    r.uuid = q.value(0).toString();
    // Both stores hand back the time as text in UtcText's form, parsed here with its milliseconds.
    r.at = QDateTime::fromString(q.value(1).toString(), Qt::ISODateWithMs).toUTC();
    r.host = q.value(2).toString();
    r.operatorName = q.value(3).toString();
    r.serial = q.value(4).toString();
    r.moduleId = Number(q.value(5));
    r.station = Number(q.value(6));
    // A kind the program does not know reads as Set, and an unknown outcome reads as Failed.
    r.kind = KindFromName(q.value(7).toString()).value_or(Kind::Set);
    r.lineBefore = Object(q.value(8));
    r.lineAfter = Object(q.value(9));
    r.valuesBefore = Object(q.value(10));
    r.valuesAfter = Object(q.value(11));
    r.outcome = OutcomeFromName(q.value(12).toString()).value_or(Status::Failed);
    r.detail = q.value(13).toString();
    r.details = Object(q.value(14));
    r.program = q.value(15).toString();
    return r;
}

}  // namespace records
