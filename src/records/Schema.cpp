#include "Schema.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace records {
namespace {

// Whoever opens a plant database first creates its tables; the others wait
// on this lock instead of racing to create them.
constexpr const char* kPlantLock = "SELECT pg_advisory_xact_lock(2701)";

struct Types {
    QString uuid, time, json;
};

Types TypesOf(Dialect d) {
    if (d == Dialect::PostgreSQL)
        return {QStringLiteral("uuid"), QStringLiteral("timestamptz"), QStringLiteral("jsonb")};
    return {QStringLiteral("TEXT"), QStringLiteral("TEXT"), QStringLiteral("TEXT")};
}

// The records as they were first kept: one text for the result, and in the
// local file whether the plant copy was made.
QStringList FirstVersion(Dialect d) {
    const Types t = TypesOf(d);
    const QString sent = d == Dialect::SQLite ? QStringLiteral(", sent INTEGER NOT NULL DEFAULT 0") : QString();
    return {QStringLiteral("CREATE TABLE kv27_schema (version INTEGER NOT NULL)"),
            QStringLiteral("INSERT INTO kv27_schema (version) VALUES (1)"),
            QStringLiteral("CREATE TABLE records (uuid %1 PRIMARY KEY NOT NULL, at %2 NOT NULL, host TEXT NOT NULL, "
                           "operator TEXT NOT NULL, serial TEXT, module_id INTEGER, station INTEGER, kind TEXT NOT "
                           "NULL, values_before %3, values_after %3, result TEXT NOT NULL, program TEXT NOT NULL%4)")
                .arg(t.uuid, t.time, t.json, sent)};
}

// Version 2: the line settings before and after, the result split into its
// word and its detail (so that a query can ask for failures), a calibration's
// channels, and the indexes that the history's filters use.
QStringList SecondVersion(Dialect d) {
    const Types t = TypesOf(d);
    const QString position =
        d == Dialect::SQLite ? QStringLiteral("instr(result, ': ')") : QStringLiteral("strpos(result, ': ')");
    QStringList s = {
        QStringLiteral("ALTER TABLE records ADD COLUMN line_before %1").arg(t.json),
        QStringLiteral("ALTER TABLE records ADD COLUMN line_after %1").arg(t.json),
        QStringLiteral("ALTER TABLE records ADD COLUMN outcome TEXT"),
        QStringLiteral("ALTER TABLE records ADD COLUMN detail TEXT"),
        QStringLiteral("ALTER TABLE records ADD COLUMN details %1").arg(t.json),
        QStringLiteral("UPDATE records SET outcome = CASE WHEN result LIKE 'refused%' THEN 'refused' WHEN result = "
                       "'ok' THEN 'ok' ELSE 'failed' END, detail = CASE WHEN %1 > 0 THEN substr(result, %1 + 2) "
                       "ELSE '' END")
            .arg(position),
        QStringLiteral("ALTER TABLE records DROP COLUMN result"),
        QStringLiteral("CREATE INDEX records_serial ON records (serial, at)"),
        QStringLiteral("CREATE INDEX records_module ON records (module_id, at)"),
        QStringLiteral("CREATE INDEX records_station ON records (station, at)"),
        QStringLiteral("CREATE INDEX records_at ON records (at)"),
    };
    // The copies still to make, found without reading the whole file.
    if (d == Dialect::SQLite) s << QStringLiteral("CREATE INDEX records_pending ON records (sent) WHERE sent = 0");
    s << QStringLiteral("UPDATE kv27_schema SET version = 2");
    return s;
}

bool Run(QSqlDatabase& db, const QString& statement, QString& why) {
    QSqlQuery q(db);
    if (q.exec(statement)) return true;
    why = q.lastError().text();
    return false;
}

}  // namespace

int Schema::Version(QSqlDatabase& db, Dialect dialect) {
    QSqlQuery q(db);
    const QString exists = dialect == Dialect::SQLite
                               ? QStringLiteral(
                                     "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = "
                                     "'kv27_schema'")
                               : QStringLiteral(
                                     "SELECT count(*) FROM pg_tables WHERE tablename = 'kv27_schema' AND "
                                     "schemaname = current_schema()");
    if (!q.exec(exists) || !q.next()) return -1;
    if (q.value(0).toInt() == 0) return 0;
    if (!q.exec(QStringLiteral("SELECT max(version) FROM kv27_schema")) || !q.next()) return -1;
    return q.value(0).toInt();
}

bool Schema::Prepare(QSqlDatabase& db, Dialect dialect, const QString& where, QString& why) {
    const bool lite = dialect == Dialect::SQLite;
    // SQLite: IMMEDIATE takes the write lock at once, so that two programs
    // starting together do not both find an empty file.
    if (!Run(db, lite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"), why)) return false;
    const auto fail = [&](const QString& text) {
        Run(db, QStringLiteral("ROLLBACK"), why);
        why = text;
        return false;
    };
    if (!lite && !Run(db, QString::fromLatin1(kPlantLock), why)) return fail(why);
    int version = Version(db, dialect);
    if (version < 0) {
        QSqlQuery q(db);
        q.exec(QStringLiteral("SELECT version FROM kv27_schema"));
        return fail(QStringLiteral("%1: %2").arg(where, q.lastError().text()));
    }
    if (version > kCurrentVersion)
        return fail(QCoreApplication::translate("records::Schema",
                                                "%1 中的记录为第 %2 版格式, 比本程序的第 %3 版新: "
                                                "请使用写入它们的程序或更新的版本")
                        .arg(where)
                        .arg(version)
                        .arg(kCurrentVersion));
    const QStringList steps[] = {FirstVersion(dialect), SecondVersion(dialect)};
    for (; version < kCurrentVersion; ++version) {
        for (const QString& statement : steps[version]) {
            QString error;
            if (!Run(db, statement, error))
                return fail(QCoreApplication::translate("records::Schema", "%1: 记录表无法升级到第 %2 版: %3")
                                .arg(where)
                                .arg(version + 1)
                                .arg(error));
        }
    }
    if (!Run(db, QStringLiteral("COMMIT"), why)) return fail(QStringLiteral("%1: %2").arg(where, why));
    return true;
}

}  // namespace records
