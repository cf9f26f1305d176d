// The records' costs: a module's history found among a million records in
// the local file and in PostgreSQL, what keeping a module's record adds to
// its commissioning, and how fast records that waited reach the plant.
// Each store is a real one: a SQLite file in a temporary folder, a private
// PostgreSQL server on a socket of its own.
#include "BenchSupport.h"
#include "PgServer.h"
#include "records/Journal.h"
#include "records/PlantDatabase.h"
#include "records/PlantUrl.h"
#include "records/LocalStore.h"
#include "records/Record.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <random>

namespace {

// The worst history query, in either store, must stay within this many milliseconds.
constexpr double kHistoryGoalMs = 20;
// Goal for the median time to keep one record, both into the file alone and with its copy.
constexpr double kAddGoalMs = 5;
// Goal in seconds for sending every waiting record in one Sync.
constexpr double kCatchUpGoalS = 10;
// Ten records per module: a million records are 100000 modules.
constexpr int kRecordsPerModule = 10;

// Serials here are "NEW-n", never "SN-n", so records added through the Journal never change the
// ten-record histories that TimeHistory expects; the module id wraps, so n = 70000 gives 4464.
records::Record Commissioned(int n) {
    records::Record r = records::NewRecord(records::Kind::Commission, QStringLiteral("bench"));
    r.serial = QStringLiteral("NEW-%1").arg(n);
    r.moduleId = n % 65536;
    r.station = 7;
    r.lineBefore = {{"station", 1}, {"baud", 9600}, {"parity", "NONE"}, {"stop_bits", "1"}};
    r.lineAfter = {{"station", 7}, {"baud", 19200}, {"parity", "EVEN"}, {"stop_bits", "1"}};
    r.valuesAfter = {{"offsets", QJsonArray{0.5, -0.3, 0, 1.2}}};
    return r;
}

// Fills the local file in one statement: the shape of real rows, a serial
// number shared by ten of them.
bool FillLocal(const QString& path, long count, int sent) {
    // A named connection keeps the fill apart from any default connection and is removed again at
    // the end.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
    db.setDatabaseName(path);
    bool ok = db.open();
    if (ok) {
        QSqlQuery q(db);
        // Built by hand: the statement's own % signs are SQL's, not QString::arg's.
        const QString modules = QString::number(std::max(1L, count / kRecordsPerModule));
        // The recursive CTE yields i = 1 to count in one statement; the uuid is built from i, so
        // it is unique per row, and station 1 + i % 247 spans 1 to 247.
        ok = q.exec(
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ") +
            QString::number(count) +
            QStringLiteral(") INSERT INTO records (uuid, at, host, operator, serial, module_id, station, kind, "
                           "line_before, line_after, values_after, outcome, detail, program, sent) SELECT "
                           "printf('%08x-0000-4000-8000-%012x', i, i), strftime('%Y-%m-%dT%H:%M:%fZ', 1767225600 + i, "
                           "'unixepoch'), 'eol-1', 'bench', 'SN-' || (i % ") +
            modules +
            QStringLiteral("), i % 65536, 1 + i % 247, 'commission', '{\"station\":1}', '{\"station\":7}', "
                           "'{\"offsets\":[0.5,-0.3,0,1.2]}', 'ok', '', 'bench', ") +
            QString::number(sent) + QStringLiteral(" FROM n"));
        // A failed fill is reported, but ANALYZE still runs and its result is ignored.
        if (!ok) std::fprintf(stderr, "records: filling the file: %s\n", qPrintable(q.lastError().text()));
        q.exec(QStringLiteral("ANALYZE"));
    }
    // The handle is closed and released before removeDatabase, because Qt expects no QSqlDatabase
    // object to still use the connection when it is removed.
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("fill"));
    return ok;
}

// Builds the same shape of rows as FillLocal, with generate_series instead of a recursive CTE,
// random uuids, and no sent column.
bool FillPlant(PgServer& server, long count) {
    const QString modules = QString::number(std::max(1L, count / kRecordsPerModule));
    server.Sql(QStringLiteral("INSERT INTO records (uuid, at, host, operator, serial, module_id, station, kind, "
                              "line_before, line_after, values_after, outcome, detail, program) SELECT "
                              "gen_random_uuid(), timestamptz '2026-01-01 00:00:00Z' + i * interval '1 second', "
                              "'eol-1', 'bench', 'SN-' || (i % ") +
               modules +
               QStringLiteral("), i % 65536, 1 + i % 247, 'commission', '{\"station\":1}', '{\"station\":7}', "
                              "'{\"offsets\":[0.5,-0.3,0,1.2]}', 'ok', '', 'bench' FROM generate_series(1, ") +
               QString::number(count) + QStringLiteral(") i"));
    // Success is judged by the server reporting no problem after the statement.
    if (!server.Problem().isEmpty()) {
        std::fprintf(stderr, "records: filling the plant: %s\n", qPrintable(server.Problem()));
        return false;
    }
    // Refreshes the planner's statistics after the bulk insert, before any timed query.
    server.Sql(QStringLiteral("ANALYZE records"));
    return true;
}

// One module's history, `queries` times, each a different module.
template <typename Find>
bench::Summary TimeHistory(long count, int queries, Find find, bool& ok) {
    // A fixed seed, made new on each call, so the SQLite and PostgreSQL runs query the same
    // sequence of modules.
    std::mt19937 random(27);
    // Draws from the same residues FillLocal and FillPlant used for serials, 0 to count / 10 - 1.
    std::uniform_int_distribution<long> module(0, count / kRecordsPerModule - 1);
    std::vector<double> ms;
    for (int i = 0; i < queries; ++i) {
        records::HistoryFilter filter;
        filter.serial = QStringLiteral("SN-%1").arg(module(random));
        const auto start = bench::Clock::now();
        const auto found = find(filter);
        ms.push_back(bench::Ms(bench::Clock::now() - start));
        // ok is only ever cleared, never set, so a failure from an earlier step or query carries
        // through; nothing found, or any count other than ten, fails it.
        if (!found || found->size() != static_cast<std::size_t>(kRecordsPerModule)) ok = false;
    }
    return bench::Summarize(ms);
}

std::string Figures(const bench::Summary& s) {
    return "median " + bench::Fixed(s.median, 2) + " ms, max " + bench::Fixed(s.max, 2) + " ms";
}

}  // namespace

int main(int argc, char** argv) {
    const long count = bench::Option(argc, argv, "records", 1000000);
    const int queries = static_cast<int>(bench::Option(argc, argv, "queries", 50));
    const int adds = static_cast<int>(bench::Option(argc, argv, "adds", 200));
    const long pending = bench::Option(argc, argv, "pending", 10000);
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    PgServer server;
    // Both the temporary folder and the private PostgreSQL server must exist before any store can
    // be made.
    if (!dir.isValid() || !server.Create()) {
        std::fprintf(stderr, "records: %s\n", qPrintable(server.Problem()));
        return 1;
    }
    QString why;

    // A module's history among `count` records.
    const QString big = dir.filePath(QStringLiteral("big.sqlite"));
    {
        records::Journal journal;  // the tables, in both stores
        // Opening with both paths creates the tables before the bulk fills; the one added "NEW-0"
        // record matches no "SN-" history query.
        if (!journal.Open({big, server.Url()}, why) || !journal.Add(Commissioned(0), why)) {
            std::fprintf(stderr, "records: %s\n", qPrintable(why));
            return 1;
        }
    }
    auto start = bench::Clock::now();
    // The plant is filled only when the local fill succeeded.
    const bool filled = FillLocal(big, count, 1) && FillPlant(server, count);
    std::fprintf(stderr, "records: %ld records in each store in %.1f s\n", count,
                 bench::Ms(bench::Clock::now() - start) / 1000);
    bool localOk = filled, plantOk = filled;
    {
        records::LocalStore file;
        // A failed open marks SQLite as failed, but its queries still run and are timed.
        if (!file.Open(big, why)) localOk = false;
        const auto local = TimeHistory(
            count, queries, [&](const records::HistoryFilter& f) { return file.History(f, why); }, localOk);
        bench::PrintResult("records: one module's history among " + std::to_string(count) + " records, SQLite (" +
                               std::to_string(queries) + " modules" + ")",
                           Figures(local), "<= 20 ms", localOk && local.max <= kHistoryGoalMs);
        // The plant is reached through the URL of the private server started above.
        records::PlantDatabase plant(*records::PlantUrl::Parse(server.Url(), why));
        plantOk &= plant.Connect(why) == records::PlantDatabase::Sent::Done;  // the connection is the station's
        const auto remote = TimeHistory(
            count, queries, [&](const records::HistoryFilter& f) { return plant.History(f, why); }, plantOk);
        bench::PrintResult("records: one module's history among " + std::to_string(count) +
                               " records, PostgreSQL on a local socket (" + std::to_string(queries) + " modules" + ")",
                           Figures(remote), "<= 20 ms", plantOk && remote.max <= kHistoryGoalMs);
    }

    // What keeping a record adds to a module: into the file, and copied.
    std::vector<double> localMs, copiedMs;
    bool addOk = true;
    // The first pass keeps records in the file only (empty database); the second also copies each
    // to PostgreSQL; both passes write adds.sqlite, so the second starts with the first pass's
    // records.
    for (auto [database, samples] : {std::pair{QString(), &localMs}, std::pair{server.Url(), &copiedMs}}) {
        records::Journal journal;
        addOk &= journal.Open({dir.filePath(QStringLiteral("adds.sqlite")), database}, why);
        journal.Sync();  // as a program does when it starts
        // Adding stops at the first failure, so a failed pass has fewer samples.
        for (int i = 0; addOk && i < adds; ++i) {
            const auto t = bench::Clock::now();
            addOk &= journal.Add(Commissioned(i), why);
            samples->push_back(bench::Ms(bench::Clock::now() - t));
        }
    }
    const auto local = bench::Summarize(localMs), copied = bench::Summarize(copiedMs);
    bench::PrintResult("records: keeping a commissioned module's record (" + bench::Count(adds, "record") +
                           "; the local file, and with its copy to PostgreSQL)",
                       "file: " + Figures(local) + "; with copy: " + Figures(copied), "median <= 5 ms per module",
                       addOk && local.median <= kAddGoalMs && copied.median <= kAddGoalMs);

    // Records that waited while the server was away, sent when it is back.
    const QString waiting = dir.filePath(QStringLiteral("waiting.sqlite"));
    bool sentOk = true;
    {
        // Opening with no plant creates the tables in the waiting file and nothing else.
        records::Journal offline;  // the tables
        sentOk &= offline.Open({waiting, QString()}, why);
    }
    // sent is 0 here, unlike the 1 used for the history file, so these rows are the ones Sync
    // should send.
    sentOk &= FillLocal(waiting, pending, 0);
    records::Journal online;
    sentOk &= online.Open({waiting, server.Url()}, why);
    // Counted before the timed Sync, so the check below can tie the fill to what Sync found.
    const int before = online.Pending();
    start = bench::Clock::now();
    // One Sync call is timed as a whole.
    online.Sync();
    const double seconds = bench::Ms(bench::Clock::now() - start) / 1000;
    // Passes only when every filled row was counted as waiting and none remains waiting
    // afterwards.
    sentOk &= before == pending && online.Pending() == 0;
    if (!sentOk) std::fprintf(stderr, "records: %s (waiting %d)\n", qPrintable(why), before);
    bench::PrintResult("records: " + std::to_string(pending) + " waiting records reach PostgreSQL",
                       bench::Fixed(seconds, 2) + " s", "<= 10 s", sentOk && seconds <= kCatchUpGoalS);
    return 0;
}
