// kv27-ctl's JSON against the vocabulary written down in docs/schemas: every
// kind of line the tool writes, as it writes it against kv27-sim, and the
// profile file save writes, each checked by Debian's python3-jsonschema.
#include "CtlRun.h"
#include "SimProcess.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

// What the schema check said, and whether it passed.
struct Checked {
    // True only when the checker process ended normally with exit code zero, so a crashed or
    // timed-out check always counts as failed.
    bool ok = false;
    // The checker's standard output followed by its standard error, printed when an expectation
    // fails.
    QString said;
};

// Runs the checker script under the configured Python against the named schema from the schema
// directory; `lines` adds --lines for files holding one JSON document per line, while profiles are
// checked as one whole document.
Checked CheckAgainst(const QString& schema, const QString& file, bool lines) {
    QProcess p;
    QStringList args{QStringLiteral(KV27_SCHEMA_CHECK), QStringLiteral(KV27_SCHEMA_DIR "/") + schema + ".schema.json",
                     file};
    if (lines) args << QStringLiteral("--lines");
    p.start(QStringLiteral(KV27_PYTHON), args);
    // A checker that does not end within kRunBoundMs is reported as failed, with this message in
    // place of its output.
    if (!p.waitForFinished(kRunBoundMs)) return {false, QStringLiteral("the check did not end")};
    const QString said = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    // The exit status is checked first because Qt's exitCode only has meaning after a normal exit.
    return {p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, said};
}

// Each test gets a fresh temporary directory, a running simulator and a settings file that maps
// COM5 to that simulator's device; TearDown removes the file so the mapping does not reach later
// tests.
class CtlSchema : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        ASSERT_TRUE(sim_.Start(KV27_SIM_PATH, {"--id", "4660", "--error-channels", "3"}));
        device_ = QString::fromStdString(sim_.Device());
        // A COM number in detection's range for the module, and the shortest
        // calibration window.
        const QString config = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + QStringLiteral("/kv27-console");
        ASSERT_TRUE(QDir().mkpath(config));
        ini_ = config + QStringLiteral("/kv27-console.ini");
        QFile ini(ini_);
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(
            QStringLiteral("[Ports]\nCOM5=%1\n[Calibration]\nWindowSeconds=5\nSpreadTenths=3\n").arg(device_).toUtf8());
    }
    void TearDown() override { QFile::remove(ini_); }

    // Runs kv27-ctl with --json; its lines go to `schema`, statistics to theirs.
    void Run(const char* schema, QStringList args, int exit = 0) {
        // The args are taken by value, so appending --json here leaves the caller's list
        // untouched.
        const Outcome r = Ctl(args << QStringLiteral("--json"));
        // A wrong exit code is reported with the command line and stderr, but the lines are still
        // filed and checked below.
        EXPECT_EQ(r.exit, exit) << args.join(' ').toStdString() << ": " << r.err.toStdString();
        for (const QString& line : Lines(r.out)) {
            // A line that fails to parse yields an empty object, so it is not taken for stats and
            // goes to the command's schema, where its check fails.
            const bool stats =
                QJsonDocument::fromJson(line.toUtf8()).object().value("event") == QJsonValue(QStringLiteral("stats"));
            // Because stats lines are filed by their event, read --stats and watch --stats feed
            // both their own schema and the statistics schema.
            lines_[stats ? QStringLiteral("statistics") : QString::fromLatin1(schema)] << line;
        }
    }
    // Aims a command at the simulator from SetUp; ports, detect and history run without a port.
    QStringList On(QStringList args) const { return args << QStringLiteral("--port") << device_; }
    // The file is written only when text is given, so an empty text gives a path for the tool to
    // create, as save does with saved.json.
    QString File(const char* name, const QByteArray& text = {}) {
        const QString path = dir_.filePath(QString::fromLatin1(name));
        if (!text.isEmpty()) {
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(text);
        }
        return path;
    }

    QTemporaryDir dir_;
    SimProcess sim_;
    QString device_;
    QString ini_;
    // operator[] creates an empty list for a kind no command wrote, and the empty-list assert
    // below then reports it.
    std::map<QString, QStringList> lines_;
};

TEST_F(CtlSchema, EveryKindOfLineAndTheProfileFollowTheSchemas) {
    // Calibration waits for stable readings: on a module of its own meanwhile.
    SimProcess calibrated;
    ASSERT_TRUE(calibrated.Start(KV27_SIM_PATH, {"--sensor-error", "2=0.7"}));
    // Calibrate runs alongside the other commands on its own simulator and is only awaited before
    // history, so its records also show up in the history output.
    QProcess calibrate;
    calibrate.start(QStringLiteral(KV27_CTL_PATH), {"calibrate", "--reference", "25.0,-20.0,,", "--interval", "200",
                                                    "--json", "--port", QString::fromStdString(calibrated.Device())});

    Run("ports", {"ports"});
    Run("read", On({"read", "all", "--stats"}));
    Run("set", On({"set", "offset", "1", "0.5"}));
    Run("set", On({"set", "offsets", "0.5,-0.3,0,1.2"}));
    Run("set", On({"set", "address", "1"}));
    Run("set", On({"set", "parity", "none"}));
    Run("set", On({"set", "stop", "1"}));
    Run("set", On({"set", "baud", "9600"}));
    Run("watch", On({"watch", "--count", "2", "--interval", "0", "--stats"}));
    Run("watch", On({"watch", "--station", "9", "--count", "1", "--timeout", "20"}));
    Run("scan", On({"scan", "1-3"}));
    // saved.json is not written here; save creates it, then apply reads it, and the profile check
    // below validates it.
    const QString saved = File("saved.json");
    Run("save", On({"save", saved}));
    Run("apply", On({"apply", saved}));
    Run("restart", On({"restart"}));
    Run("commission", On({"commission", File("plan.json", R"({"format": "kv27-profile", "version": 1, "address": 1,
                                                               "offsets": [0, 0, 0.1, null]})")}));
    Run("detect", {"detect"});

    // Calibrate must finish before history runs, otherwise its records would be missing from the
    // list.
    ASSERT_TRUE(calibrate.waitForFinished(kRunBoundMs))
        << "calibrate still running: " << calibrate.readAllStandardError().toStdString();
    EXPECT_EQ(calibrate.exitCode(), 0) << calibrate.readAllStandardError().toStdString();
    // These lines skip Run, so none of them are sorted into statistics; every calibrate line goes
    // to the calibrate schema.
    for (const QString& line : Lines(QString::fromUtf8(calibrate.readAllStandardOutput())))
        lines_[QStringLiteral("calibrate")] << line;
    // The records every command above left, and how many wait.
    Run("history", {"history"});
    Run("history", {"history", "--pending"});

    // Thirteen kinds, one schema for each; statistics lines come only from the --stats runs.
    const QStringList kinds = {"ports",   "read",       "set",    "watch",     "scan",       "save",   "apply",
                               "restart", "commission", "detect", "calibrate", "statistics", "history"};
    for (const QString& kind : kinds) {
        SCOPED_TRACE(kind.toStdString());
        const QStringList& lines = lines_[kind];
        // An ASSERT returns from the whole test, so the kinds after an empty one go unchecked.
        ASSERT_FALSE(lines.isEmpty()) << "no line written";
        // Each kind's lines are joined into a JSON-lines file named after the kind, with every
        // line ending in a newline.
        const QString file = File(qPrintable(kind + ".jsonl"), (lines.join('\n') + '\n').toUtf8());
        const Checked c = CheckAgainst(kind, file, true);
        EXPECT_TRUE(c.ok) << c.said.toStdString();
    }
    // The profile as save writes it, and one as earlier files spell the address.
    for (const QString& profile :
         {saved, File("old.json", R"({"format": "kv27-profile", "version": 1, "station": 7, "stop_bits": "2"})")}) {
        const Checked c = CheckAgainst(QStringLiteral("profile"), profile, false);
        EXPECT_TRUE(c.ok) << profile.toStdString() << ": " << c.said.toStdString();
    }
}

// The schemas hold the tool to its words: a line in the old vocabulary fails.
TEST_F(CtlSchema, TheOldWordsAreRefused) {
    // Each case pairs a schema with one line that schema must reject.
    const struct {
        const char* schema;
        const char* line;
    } cases[] = {
        {"scan", R"({"time":"2026-12-14T05:22:34.052Z","event":"station","address":1,"verdict":"answer","id":1,)"
                 R"("answer_ms":3})"},
        {"statistics", R"({"event":"stats","station":"all","sent":1,"answered":1,"no_answer":0,"bad_crc":0,)"
                       R"("exception":0,"not_an_answer":0})"},
        {"read", R"({"time":"2026-12-14T05:22:34.052Z","station":1,"stop_bits":"1.0"})"},
        {"commission", R"({"event":"commission_end","modules":1,"ok":1,"failed":0,"refused":0})"},
        {"commission", R"({"time":"2026-12-14T05:22:34.052Z","station":1,"offset_1":0.5,"result":"ok"})"},
        {"profile", R"({"format":"kv27-profile","version":1,"address":7,"station":7})"},
        {"profile", R"({"format":"kv27-profile","version":1,"stop_bits":"1.5"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const QString schema = QString::fromLatin1(c.schema);
        // Every case rewrites the same old.json, since opening with WriteOnly truncates; only
        // profile cases are checked without --lines.
        const Checked checked = CheckAgainst(schema, File("old.json", c.line), schema != QStringLiteral("profile"));
        EXPECT_FALSE(checked.ok) << checked.said.toStdString();
    }
}

}  // namespace
