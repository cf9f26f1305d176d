#include "LocalStore.h"

#include "RecordRows.h"
#include "Schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUuid>

namespace records {
namespace {

// Another program writing the same file holds it for a moment: wait for it
// rather than fail the action.
constexpr const char* kBusyOptions = "QSQLITE_BUSY_TIMEOUT=10000";

}  // namespace

LocalStore::LocalStore() : connection_(QStringLiteral("records-local-") + QUuid::createUuid().toString()) {}

LocalStore::~LocalStore() {
    if (QSqlDatabase::contains(connection_)) {
        QSqlDatabase::database(connection_, false).close();
        QSqlDatabase::removeDatabase(connection_);
    }
}

QString LocalStore::DefaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/kv27-console/records.sqlite");
}

bool LocalStore::Open(const QString& path, QString& why) {
    path_ = path;
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) {
        why = QCoreApplication::translate("records::LocalStore", "Qt SQL 的 SQLite 驱动未安装 (libqt6sql6-sqlite)");
        return false;
    }
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        why = QCoreApplication::translate("records::LocalStore", "记录文件夹 %1 无法创建")
                  .arg(QDir::toNativeSeparators(folder));
        return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
    db.setDatabaseName(path);
    db.setConnectOptions(QString::fromLatin1(kBusyOptions));
    if (!db.open()) {
        why = QCoreApplication::translate("records::LocalStore", "记录文件 %1 无法打开: %2")
                  .arg(QDir::toNativeSeparators(path), db.lastError().text());
        return false;
    }
    QSqlQuery q(db);
    // Readers (a history) do not hold up the station's writes; every record
    // is on the disk before the action it records is said to be done.
    q.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
    q.exec(QStringLiteral("PRAGMA synchronous = FULL"));
    if (!Schema::Prepare(db, Dialect::SQLite, QDir::toNativeSeparators(path), why)) return false;
    // A file opened read-only takes reads: only a write shows that the
    // records of the next action can be kept.
    if (!q.exec(QStringLiteral("UPDATE kv27_schema SET version = version"))) {
        why = QCoreApplication::translate("records::LocalStore", "记录文件 %1 无法写入: %2")
                  .arg(QDir::toNativeSeparators(path), q.lastError().text());
        return false;
    }
    return true;
}

bool LocalStore::OpenForReading(const QString& path, QString& why) {
    if (!QFileInfo(path).isFile() || QFileInfo(path).isWritable()) return Open(path, why);
    path_ = path;
    readOnly_ = true;
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"))) return Open(path, why);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection_);
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;") + QString::fromLatin1(kBusyOptions));
    if (!db.open()) {
        why = QCoreApplication::translate("records::LocalStore", "记录文件 %1 无法打开: %2")
                  .arg(QDir::toNativeSeparators(path), db.lastError().text());
        return false;
    }
    const int version = Schema::Version(db, Dialect::SQLite);
    if (version == Schema::kCurrentVersion) return true;
    // Older (it would need writing to be brought up to date) or newer: as
    // opening it for writing says it.
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(connection_);
    readOnly_ = false;
    return Open(path, why);
}

bool LocalStore::Add(const Record& r, QString& why) {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.prepare(RecordRows::Insert(Dialect::SQLite));
    RecordRows::Bind(q, r);
    if (q.exec()) return true;
    why = QCoreApplication::translate("records::LocalStore", "记录文件 %1 无法写入: %2")
              .arg(QDir::toNativeSeparators(path_), q.lastError().text());
    return false;
}

int LocalStore::Pending() {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (!q.exec(QStringLiteral("SELECT count(*) FROM records WHERE sent = 0")) || !q.next()) return -1;
    return q.value(0).toInt();
}

std::vector<Record> LocalStore::PendingBatch(int limit) {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT %1 FROM records WHERE sent = 0 ORDER BY at LIMIT ?")
                  .arg(RecordRows::Select(Dialect::SQLite)));
    q.addBindValue(limit);
    std::vector<Record> batch;
    if (!q.exec()) return batch;
    while (q.next()) batch.push_back(RecordRows::Read(q));
    return batch;
}

bool LocalStore::MarkSent(const QStringList& uuids, QString& why) {
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    // A mark lost to a power cut only sends the record again, which the
    // plant takes as the row it has: the mark need not wait for the disk.
    QSqlQuery pace(db);
    pace.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
    const bool marked = Mark(db, uuids, why);
    pace.exec(QStringLiteral("PRAGMA synchronous = FULL"));
    return marked;
}

bool LocalStore::Mark(QSqlDatabase& db, const QStringList& uuids, QString& why) {
    if (!db.transaction()) {
        why = db.lastError().text();
        return false;
    }
    QSqlQuery q(db);
    q.prepare(QStringLiteral("UPDATE records SET sent = 1 WHERE uuid = ?"));
    for (const QString& uuid : uuids) {
        q.addBindValue(uuid);
        if (!q.exec()) {
            why = q.lastError().text();
            db.rollback();
            return false;
        }
    }
    if (db.commit()) return true;
    why = db.lastError().text();
    return false;
}

std::optional<std::vector<Record>> LocalStore::History(const HistoryFilter& filter, QString& why) {
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.setForwardOnly(true);
    QVariantList bound;
    q.prepare(filter.Query(Dialect::SQLite, bound));
    for (const QVariant& v : bound) q.addBindValue(v);
    if (!q.exec()) {
        why = QCoreApplication::translate("records::LocalStore", "记录文件 %1 无法读取: %2")
                  .arg(QDir::toNativeSeparators(path_), q.lastError().text());
        return std::nullopt;
    }
    std::vector<Record> found;
    while (q.next()) found.push_back(RecordRows::Read(q));
    return found;
}

}  // namespace records
