// The records in both stores: the local SQLite file and a real PostgreSQL
// server started for the test. What goes in comes back whole, from either.
#include "PgServer.h"
#include "records/Journal.h"
#include "records/LocalStore.h"
#include "records/Schema.h"

#include <QJsonArray>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using records::Kind;
using records::Record;
using records::Status;

const QString kInjection = QStringLiteral("x'); DROP TABLE records;--");

// One record of each kind, every field filled as its action fills it.
std::vector<Record> OneOfEach() {
    std::vector<Record> all;
    const Kind kinds[] = {Kind::Commission, Kind::Apply, Kind::Set, Kind::Calibration, Kind::Restart, Kind::Reset};
    int n = 0;
    for (Kind kind : kinds) {
        Record r = records::NewRecord(kind, QStringLiteral("李工"));
        r.at = r.at.addSecs(n);
        r.serial = n == 2 ? kInjection : QStringLiteral("SN-%1").arg(n);
        r.moduleId = 100 + n;
        r.station = n == 5 ? std::optional<int>() : std::optional<int>(1 + n);
        r.lineBefore = {{"station", 1}, {"baud", 9600}, {"parity", "NONE"}, {"stop_bits", "1"}};
        r.lineAfter = {{"station", 7}, {"baud", 19200}, {"parity", "EVEN"}, {"stop_bits", "1"}};
        r.valuesBefore = {{"offsets", QJsonArray{0, 0, 0, 0}}};
        r.valuesAfter = {{"offsets", QJsonArray{0.5, -0.3, 0, 1.2}}};
        r.outcome = static_cast<Status>(n % 3);
        r.detail = r.outcome == Status::Ok ? QString() : QStringLiteral("offset CH2: wrote 0.5, reads back 0");
        if (kind == Kind::Calibration)
            r.details = {{"certificate", "kv27-calib-103-20261214-101500"},
                         {"channels", QJsonArray{QJsonObject{{"channel", 1}, {"reference", 25.0}}}}};
        all.push_back(r);
        ++n;
    }
    return all;
}

class Records : public ::testing::Test {
protected:
    QString File() const { return dir_.filePath(QStringLiteral("records.sqlite")); }
    QTemporaryDir dir_;
};

class PlantRecords : public Records {
protected:
    void SetUp() override { ASSERT_TRUE(server_.Create()) << server_.Problem().toStdString(); }
    PgServer server_;
};

void ExpectSame(const std::vector<Record>& wanted, std::vector<Record> got) {
    ASSERT_EQ(got.size(), wanted.size());
    // Newest first.
    for (std::size_t i = 0; i < wanted.size(); ++i)
        EXPECT_EQ(records::ToJson(got[wanted.size() - 1 - i]), records::ToJson(wanted[i])) << i;
}

TEST_F(PlantRecords, EachKindComesBackWholeFromBothStoresOnlyOnceWhateverTheResends) {
    records::Journal journal;
    QString why;
    ASSERT_TRUE(journal.Open({File(), server_.Url()}, why)) << why.toStdString();
    const std::vector<Record> all = OneOfEach();
    for (const Record& r : all) ASSERT_TRUE(journal.Add(r, why)) << why.toStdString();
    EXPECT_EQ(journal.Pending(), 0);

    const auto local = journal.Local().Path();
    records::LocalStore file;
    ASSERT_TRUE(file.Open(local, why)) << why.toStdString();
    auto fromFile = file.History({}, why);
    ASSERT_TRUE(fromFile) << why.toStdString();
    ExpectSame(all, *fromFile);
    auto fromPlant = journal.History({}, why);
    ASSERT_TRUE(fromPlant) << why.toStdString();
    ExpectSame(all, *fromPlant);

    // The injection is a serial number like any other, in both.
    records::HistoryFilter bySerial;
    bySerial.serial = kInjection;
    for (auto* found : {&fromFile, &fromPlant}) {
        *found = found == &fromFile ? file.History(bySerial, why) : journal.History(bySerial, why);
        ASSERT_TRUE(*found) << why.toStdString();
        ASSERT_EQ((*found)->size(), 1u);
        EXPECT_EQ((*found)->front().serial, kInjection);
    }
    // Every filter at once narrows to the one it names.
    records::HistoryFilter narrow;
    narrow.moduleId = 103;
    narrow.station = 4;
    narrow.kind = Kind::Calibration;
    narrow.since = all[3].at;
    narrow.until = all[3].at.addMSecs(1);
    fromPlant = journal.History(narrow, why);
    ASSERT_TRUE(fromPlant);
    ASSERT_EQ(fromPlant->size(), 1u);
    EXPECT_EQ(fromPlant->front().details.value("certificate").toString(), "kv27-calib-103-20261214-101500");

    // A mark lost after the server took them: sent again, never doubled.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("unmark"));
        db.setDatabaseName(local);
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec(QStringLiteral("UPDATE records SET sent = 0"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("unmark"));
    EXPECT_EQ(journal.Pending(), 6);
    journal.Sync();
    EXPECT_EQ(journal.Pending(), 0);
    EXPECT_EQ(server_.Sql(QStringLiteral("SELECT count(*) FROM records")), "6");
}

TEST_F(PlantRecords, AServerAwayOrRefusingKeepsThemWaitingAndSaysSoOnce) {
    ASSERT_EQ(server_.Sql(QStringLiteral("CREATE ROLE clerk LOGIN")), "") << server_.Problem().toStdString();
    records::Journal journal;
    QStringList said;
    journal.SetSay([&said](const QString& text) { said << text; });
    QString why;
    ASSERT_TRUE(journal.Open({File(), server_.Url()}, why)) << why.toStdString();
    std::vector<Record> all = OneOfEach();
    ASSERT_TRUE(journal.Add(all[0], why));
    ASSERT_TRUE(server_.Stop()) << server_.Problem().toStdString();
    // The station works on: the records wait in the file.
    ASSERT_TRUE(journal.Add(all[1], why)) << why.toStdString();
    ASSERT_TRUE(journal.Add(all[2], why));
    journal.Sync();
    EXPECT_EQ(journal.Pending(), 2);
    ASSERT_EQ(said.size(), 1) << said.join('\n').toStdString();
    ASSERT_TRUE(server_.Start());
    journal.Sync();
    EXPECT_EQ(journal.Pending(), 0);
    EXPECT_EQ(server_.Sql(QStringLiteral("SELECT count(*) FROM records")), "3");

    // A role that may read but not add: the server says no, once.
    server_.Sql(QStringLiteral("GRANT SELECT ON records, kv27_schema TO clerk"));
    records::Journal clerk;
    clerk.SetSay([&said](const QString& text) { said << text; });
    ASSERT_TRUE(clerk.Open({dir_.filePath(QStringLiteral("clerk.sqlite")), server_.Url(QStringLiteral("clerk"))}, why))
        << why.toStdString();
    said.clear();
    for (std::size_t i = 3; i < all.size(); ++i) ASSERT_TRUE(clerk.Add(all[i], why));
    clerk.Sync();
    clerk.Sync();
    EXPECT_EQ(clerk.Pending(), 3);
    ASSERT_EQ(said.size(), 1) << said.join('\n').toStdString();
    EXPECT_TRUE(said[0].contains(QStringLiteral("permission denied"))) << said[0].toStdString();
    server_.Sql(QStringLiteral("GRANT INSERT ON records TO clerk"));
    clerk.Sync();
    EXPECT_EQ(clerk.Pending(), 0);
    EXPECT_EQ(server_.Sql(QStringLiteral("SELECT count(*) FROM records")), "6");
}

// Version 1 as it was kept: one text for the result.
const char* const kFirstSchema[] = {
    "CREATE TABLE kv27_schema (version INTEGER NOT NULL)",
    "INSERT INTO kv27_schema (version) VALUES (1)",
    "CREATE TABLE records (uuid %1 PRIMARY KEY NOT NULL, at %2 NOT NULL, host TEXT NOT NULL, operator TEXT NOT NULL, "
    "serial TEXT, module_id INTEGER, station INTEGER, kind TEXT NOT NULL, values_before %3, values_after %3, result "
    "TEXT NOT NULL, program TEXT NOT NULL%4)",
    "INSERT INTO records (uuid, at, host, operator, serial, module_id, station, kind, values_before, values_after, "
    "result, program) VALUES ('6b1f0e1c-5b7e-4c55-9b0f-2f3c1d6e9a01', '2026-03-02T08:00:00.000Z', 'eol-2', 'wang', "
    "'SN-1', 100, 1, 'commission', '{\"offsets\":[0,0,0,0]}', '{\"offsets\":[0.5,0,0,0]}', 'failed: CH2 differs', "
    "'kv27-ctl 1.0')",
    "INSERT INTO records (uuid, at, host, operator, serial, module_id, station, kind, values_before, values_after, "
    "result, program) VALUES ('6b1f0e1c-5b7e-4c55-9b0f-2f3c1d6e9a02', '2026-03-02T08:01:00.000Z', 'eol-2', 'wang', "
    "NULL, 101, 1, 'set', NULL, NULL, 'ok', 'kv27-ctl 1.0')",
};

// A statement with the store's own types in its places.
QString Typed(const char* statement, const QStringList& types) {
    QString s = QString::fromLatin1(statement);
    for (int i = 0; i < types.size(); ++i) s.replace(QLatin1Char('%') + QString::number(i + 1), types[i]);
    return s;
}

void ExpectMigrated(const std::vector<Record>& found) {
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[1].outcome, Status::Failed);
    EXPECT_EQ(found[1].detail, "CH2 differs");
    EXPECT_EQ(found[1].serial, "SN-1");
    EXPECT_EQ(found[1].valuesAfter.value("offsets").toArray().at(0).toDouble(), 0.5);
    EXPECT_EQ(found[0].outcome, Status::Ok);
    EXPECT_EQ(found[0].detail, "");
    EXPECT_TRUE(found[0].serial.isEmpty());
}

TEST_F(PlantRecords, TheFirstSchemaIsMigratedInBothStoresAndANewerOneRefused) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("first"));
        db.setDatabaseName(File());
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        for (const char* s : kFirstSchema)
            ASSERT_TRUE(q.exec(Typed(s, {"TEXT", "TEXT", "TEXT", ", sent INTEGER NOT NULL DEFAULT 0"}))) << s;
    }
    QSqlDatabase::removeDatabase(QStringLiteral("first"));
    for (const char* s : kFirstSchema)
        ASSERT_TRUE(server_.Sql(Typed(s, {"uuid", "timestamptz", "jsonb", ""})).isEmpty() &&
                    server_.Problem().isEmpty())
            << server_.Problem().toStdString();

    QString why;
    {
        records::Journal journal;
        ASSERT_TRUE(journal.Open({File(), server_.Url()}, why)) << why.toStdString();
        auto local = journal.Local().Path();
        records::LocalStore file;
        ASSERT_TRUE(file.Open(local, why));
        const auto found = file.History({}, why);
        ASSERT_TRUE(found);
        ExpectMigrated(*found);
        // The old records were sent under version 1 only as far as the file
        // knew: they go now, and the plant keeps one of each.
        journal.Sync();
        EXPECT_EQ(journal.Pending(), 0);
        const auto plant = journal.History({}, why);
        ASSERT_TRUE(plant) << why.toStdString();
        ExpectMigrated(*plant);
    }
    EXPECT_EQ(server_.Sql(QStringLiteral("SELECT version FROM kv27_schema")), "2");

    // A file from a newer program is left as it is.
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("newer"));
        db.setDatabaseName(File());
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec(QStringLiteral("UPDATE kv27_schema SET version = 3"));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("newer"));
    records::LocalStore newer;
    EXPECT_FALSE(newer.Open(File(), why));
    EXPECT_TRUE(why.contains(QStringLiteral("3"))) << why.toStdString();
    EXPECT_TRUE(why.contains(QStringLiteral("2"))) << why.toStdString();
}

TEST_F(Records, AFileThatCannotBeMadeOrIsNoDatabaseIsRefusedWithTheReason) {
    QFile notADatabase(dir_.filePath(QStringLiteral("text.sqlite")));
    ASSERT_TRUE(notADatabase.open(QIODevice::WriteOnly));
    notADatabase.write(QByteArray(4096, 'x'));
    notADatabase.close();
    const QString cases[] = {dir_.filePath(QStringLiteral("text.sqlite/records.sqlite")), notADatabase.fileName()};
    for (const QString& path : cases) {
        SCOPED_TRACE(path.toStdString());
        records::LocalStore store;
        QString why;
        EXPECT_FALSE(store.Open(path, why));
        EXPECT_FALSE(why.isEmpty());
    }
}

}  // namespace
