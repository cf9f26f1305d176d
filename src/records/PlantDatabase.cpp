#include "PlantDatabase.h"

#include "RecordRows.h"
#include "Schema.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace records {
namespace {

// SQLSTATE classes of a server that cannot take anything now (a lost
// connection, a shutdown, no resources): the records wait and go later.
bool Transient(const QString& state) {
    return state.isEmpty() || state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57")) ||
           state.startsWith(QLatin1String("53"));
}

}  // namespace

PlantDatabase::PlantDatabase(PlantUrl url)
    : url_(std::move(url)), connection_(QStringLiteral("records-plant-") + QUuid::createUuid().toString()) {}

PlantDatabase::~PlantDatabase() {
    insert_.reset();
    if (QSqlDatabase::contains(connection_)) {
        QSqlDatabase::database(connection_, false).close();
        QSqlDatabase::removeDatabase(connection_);
    }
}

PlantDatabase::Sent PlantDatabase::Failed(const QSqlError& error, QString& why) {
    const QString state = error.nativeErrorCode();
    if (Transient(state)) {
        // Reconnect next time: a server restarted meanwhile ends this
        // connection without a word.
        insert_.reset();
        QSqlDatabase::database(connection_, false).close();
        ready_ = false;
        why = QCoreApplication::translate("records::PlantDatabase", "工厂数据库 %1 无法连接: %2")
                  .arg(url_.shown, error.text());
        return Sent::Unreachable;
    }
    why = QCoreApplication::translate("records::PlantDatabase", "工厂数据库 %1 拒绝了记录: %2")
              .arg(url_.shown, error.text());
    return Sent::Refused;
}

PlantDatabase::Sent PlantDatabase::Connect(QString& why) {
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) {
        why =
            QCoreApplication::translate("records::PlantDatabase", "Qt SQL 的 PostgreSQL 驱动未安装 (libqt6sql6-psql)");
        return Sent::Refused;
    }
    if (!QSqlDatabase::contains(connection_)) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection_);
        db.setHostName(url_.host);
        if (url_.port > 0) db.setPort(url_.port);
        db.setUserName(url_.user);
        db.setDatabaseName(url_.database);
        db.setConnectOptions(url_.options);
    }
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    if (ready_ && db.isOpen()) return Sent::Done;
    insert_.reset();  // prepared on a connection that is gone
    if (!db.isOpen() && !db.open()) {
        why = QCoreApplication::translate("records::PlantDatabase", "工厂数据库 %1 无法连接: %2")
                  .arg(url_.shown, db.lastError().text());
        // A server that turns the login away (no such role, a bad password)
        // says so with a SQLSTATE of class 28: that stays until someone acts.
        return db.lastError().nativeErrorCode().startsWith(QLatin1String("28")) ? Sent::Refused : Sent::Unreachable;
    }
    QString error;
    if (!Schema::Prepare(db, Dialect::PostgreSQL, url_.shown, error)) {
        db.close();
        why = error;
        return Sent::Refused;
    }
    ready_ = true;
    return Sent::Done;
}

PlantDatabase::Sent PlantDatabase::Send(const std::vector<Record>& batch, QString& why) {
    if (const Sent s = Connect(why); s != Sent::Done) return s;
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    // One record, the usual case at a station, is its own transaction: one
    // round trip to the server instead of three.
    const bool many = batch.size() > 1;
    if (many && !db.transaction()) return Failed(db.lastError(), why);
    if (!insert_) {
        insert_ = std::make_unique<QSqlQuery>(db);
        insert_->prepare(RecordRows::Insert(Dialect::PostgreSQL));
    }
    for (const Record& r : batch) {
        RecordRows::Bind(*insert_, r);
        if (!insert_->exec()) {
            const QSqlError error = insert_->lastError();
            if (many) db.rollback();
            return Failed(error, why);
        }
    }
    if (many && !db.commit()) return Failed(db.lastError(), why);
    return Sent::Done;
}

std::optional<std::vector<Record>> PlantDatabase::History(const HistoryFilter& filter, QString& why) {
    if (Connect(why) != Sent::Done) return std::nullopt;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.setForwardOnly(true);
    QVariantList bound;
    q.prepare(filter.Query(Dialect::PostgreSQL, bound));
    for (const QVariant& v : bound) q.addBindValue(v);
    if (!q.exec()) {
        Failed(q.lastError(), why);
        return std::nullopt;
    }
    std::vector<Record> found;
    while (q.next()) found.push_back(RecordRows::Read(q));
    return found;
}

}  // namespace records
