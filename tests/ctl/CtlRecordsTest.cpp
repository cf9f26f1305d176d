// kv27-ctl's records as a station keeps them: the real program against
// kv27-sim, the local file in the test's own home and a real PostgreSQL
// server started for the test, stopped and started as a plant's may be.
#include "CtlRun.h"
#include "PgServer.h"
#include "SimProcess.h"
#include "ctl/CommandLine.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

const QString kInjection = QStringLiteral("x'); DROP TABLE records;--");

QJsonObject Object(const QString& line) { return QJsonDocument::fromJson(line.toUtf8()).object(); }

class CtlRecords : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(server_.Create()) << server_.Problem().toStdString();
    }
    // The history as JSON lines, from the plant or from this PC's file.
    std::vector<QJsonObject> History(QStringList args) {
        const Outcome r = Ctl(args << QStringLiteral("history") << QStringLiteral("--json"));
        EXPECT_EQ(r.exit, 0) << r.err.toStdString();
        std::vector<QJsonObject> found;
        for (const QString& line : Lines(r.out)) found.push_back(Object(line));
        return found;
    }
    QString Plan(const char* json) {
        const QString path = dir_.filePath(QStringLiteral("plan.json"));
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(json);
        return path;
    }

    QTemporaryDir dir_;
    PgServer server_;
};

TEST_F(CtlRecords, APlantServerStoppedMidCommissioningGetsEveryRecordOnce) {
    const QString plan = Plan(R"({"format":"kv27-profile","version":1,"station":7,"baud":19200,"parity":"EVEN",
                                 "stop_bits":"1","offsets":[0.5,-0.3,0,1.2]})");
    SimProcess sim;
    ASSERT_TRUE(sim.Start(KV27_SIM_PATH, {"--line", "--dwell", "6", "--gap", "0.5", "--modules", "3", "--id", "100"}));
    QProcess p;
    p.start(QStringLiteral(KV27_CTL_PATH),
            {"commission", plan, "--repeat", "--json", "--ask-serial", "--require-serial", "--operator", "wang",
             "--records", server_.Url(), "--port", QString::fromStdString(sim.Device())});
    ASSERT_TRUE(p.waitForStarted());
    // A scanner's lines; an empty one is asked again.
    p.write(QStringLiteral("\n%1\nSN-0002\nSN-0003\n").arg(kInjection).toUtf8());
    QStringList rows;
    QByteArray pending;
    QElapsedTimer clock;
    clock.start();
    while (rows.size() < 3 && clock.elapsed() < 3 * kRunBoundMs && p.state() == QProcess::Running) {
        p.waitForReadyRead(200);
        pending += p.readAllStandardOutput();
        for (qsizetype nl; (nl = pending.indexOf('\n')) >= 0; pending.remove(0, nl + 1)) {
            rows << QString::fromUtf8(pending.left(nl));
            // Away while the second module is commissioned, back for the third.
            if (rows.size() == 1) {
                ASSERT_TRUE(server_.Stop()) << server_.Problem().toStdString();
            } else if (rows.size() == 2) {
                ASSERT_TRUE(server_.Start()) << server_.Problem().toStdString();
            }
        }
    }
    ASSERT_EQ(rows.size(), 3) << QString::fromUtf8(p.readAllStandardError()).toStdString();
    p.terminate();  // as Ctrl+C: what waits goes before the program ends
    ASSERT_TRUE(p.waitForFinished(kRunBoundMs));
    const QString said = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 0) << said.toStdString();
    EXPECT_EQ(said.count(QStringLiteral("records:")), 1) << "the server away is said once: " << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("--require-serial"))) << said.toStdString();

    EXPECT_EQ(server_.Sql(QStringLiteral("SELECT count(*), count(DISTINCT uuid), count(DISTINCT serial) FROM records")),
              "3|3|3");
    const auto plant = History({"--records", server_.Url(), "--kind", "commission"});
    ASSERT_EQ(plant.size(), 3u);
    const QString serials[] = {QStringLiteral("SN-0003"), QStringLiteral("SN-0002"), kInjection};  // newest first
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QJsonObject& r = plant[i];
        EXPECT_EQ(r.value("serial").toString(), serials[i]);
        EXPECT_EQ(r.value("id").toInt(), 102 - static_cast<int>(i));
        EXPECT_EQ(r.value("operator").toString(), "wang");
        EXPECT_EQ(r.value("result").toString(), "ok");
        EXPECT_EQ(r.value("line_before").toObject().value("baud").toInt(), 9600);
        EXPECT_EQ(r.value("line_after").toObject().value("station").toInt(), 7);
        EXPECT_EQ(r.value("line_after").toObject().value("parity").toString(), "EVEN");
        EXPECT_EQ(r.value("values_after").toObject().value("offsets").toArray().at(1).toDouble(), -0.3);
    }
    // The injection is found as typed, in the plant and in the file.
    EXPECT_EQ(History({"--records", server_.Url(), "--serial", kInjection}).size(), 1u);
    EXPECT_EQ(History({"--serial", kInjection}).size(), 1u);
    const Outcome waiting = Ctl({"history", "--pending", "--json", "--records", server_.Url()});
    EXPECT_EQ(Object(waiting.out.trimmed()).value("pending").toInt(-1), 0) << waiting.out.toStdString();
}

TEST_F(CtlRecords, TwoProgramsWritingAtOnceKeepEveryRecordInBothStores) {
    SimProcess a, b;
    ASSERT_TRUE(a.Start(KV27_SIM_PATH, {"--id", "201"}));
    ASSERT_TRUE(b.Start(KV27_SIM_PATH, {"--id", "202"}));
    constexpr int kEach = 5;
    std::vector<std::unique_ptr<QProcess>> running;
    for (int i = 0; i < kEach; ++i) {
        for (SimProcess* sim : {&a, &b}) {
            auto p = std::make_unique<QProcess>();
            p->start(QStringLiteral(KV27_CTL_PATH),
                     {"set", "offset", "1", QString::number(i), "--serial", QStringLiteral("SN-%1").arg(i), "--records",
                      server_.Url(), "--port", QString::fromStdString(sim->Device())});
            running.push_back(std::move(p));
        }
        for (auto& p : running) {
            ASSERT_TRUE(p->waitForFinished(kRunBoundMs));
            EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        }
        running.clear();
    }
    EXPECT_EQ(server_.Sql(QStringLiteral("SELECT count(DISTINCT uuid) FROM records WHERE kind = 'set'")), "10");
    const auto local = History({"--kind", "set"});
    ASSERT_EQ(local.size(), 2u * kEach);
    int first = 0;
    for (const QJsonObject& r : local) first += r.value("id").toInt() == 201;
    EXPECT_EQ(first, kEach);
    EXPECT_EQ(History({"--records", server_.Url(), "--id", "202", "--serial", "SN-3"}).size(), 1u);
}

TEST_F(CtlRecords, AFileThatCannotBeWrittenOrAPasswordStopsTheCommandBeforeTheModule) {
    SimProcess sim;
    ASSERT_TRUE(sim.Start(KV27_SIM_PATH, {}));
    const QString port = QString::fromStdString(sim.Device());
    const QString file = dir_.filePath(QStringLiteral("records.sqlite"));
    const QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/kv27-console");
    ASSERT_TRUE(QDir().mkpath(config));
    QFile ini(config + QStringLiteral("/kv27-console.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[Records]\nFile=%1\n").arg(file).toUtf8());
    ini.close();
    // Made and written once; then read-only.
    ASSERT_EQ(Ctl({"set", "offset", "1", "0.1", "--port", port}).exit, 0);
    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    for (const char* side : {"-wal", "-shm"}) QFile::remove(file + QString::fromLatin1(side));

    // Root writes any file: the program runs without that power here.
    const bool root = ::geteuid() == 0;
    const QStringList readOnly = {"set", "offset", "1", "0.9", "--port", port};
    const Outcome refused =
        root ? Execute(QStringLiteral("setpriv"),
                       QStringList{"--inh-caps=-all", "--bounding-set=-dac_override,-dac_read_search", "--",
                                   QStringLiteral(KV27_CTL_PATH)} +
                           readOnly)
             : Ctl(readOnly);
    EXPECT_EQ(refused.exit, static_cast<int>(ctl::Exit::Failure)) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains(file)) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains(QStringLiteral("nothing is written to a module without its record")))
        << refused.err.toStdString();
    // Its history is read all the same.
    const QStringList history = {"history", "--json"};
    const Outcome read = root ? Execute(QStringLiteral("setpriv"),
                                        QStringList{"--inh-caps=-all", "--bounding-set=-dac_override,-dac_read_search",
                                                    "--", QStringLiteral(KV27_CTL_PATH)} +
                                            history)
                              : Ctl(history);
    EXPECT_EQ(read.exit, 0) << read.err.toStdString();
    EXPECT_EQ(Lines(read.out).size(), 1) << read.out.toStdString();

    struct Case {
        const char* what;
        QStringList args;
        ctl::Exit exit;
        const char* says;
    };
    const Case cases[] = {
        {"a password in --records",
         {"--records", "postgresql://station:secret@db.plant/records"},
         ctl::Exit::Usage,
         "PGPASSWORD"},
        {"a password as a setting",
         {"--records", "postgresql://station@db.plant/records?password=secret"},
         ctl::Exit::Usage,
         "~/.pgpass"},
    };
    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome r = Ctl(QStringList{"set", "offset", "1", "0.9", "--port", port} + c.args);
        EXPECT_EQ(r.exit, static_cast<int>(c.exit));
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("secret"))) << r.err.toStdString();
    }
    // Nothing reached the module: it holds what the first run wrote.
    const Outcome offsets = Ctl({"read", "offsets", "--json", "--port", port});
    EXPECT_EQ(Object(offsets.out).value("offsets").toArray().at(0).toDouble(), 0.1) << offsets.out.toStdString();
    EXPECT_EQ(History({}).size(), 1u);
}

}  // namespace
