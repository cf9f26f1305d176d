// The records' builder: each kind of action, ended well, refused or failed,
// makes one record from the domain's results, the same whichever front end
// hands them (the window knows the station; the tool also its line and the
// module's ID).
#include "line/Request.h"
#include "profile/ProfileDiff.h"
#include "profile/ProfileRunner.h"
#include "records/RecordBuilder.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <functional>

namespace {

using records::Ending;
using records::Kind;
using records::Record;
using records::RecordBuilder;
using records::Status;
using records::Subject;

QString Json(const QJsonObject& o) { return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)); }

line::Result Ended(line::Outcome outcome, Bytes reply = {}) {
    line::Result r;
    r.outcome = outcome;
    r.reply = std::move(reply);
    return r;
}

profile::Profile Offset(std::size_t channel, std::int16_t tenths) {
    profile::Profile p;
    p.offsets[channel - 1] = tenths;
    return p;
}

profile::Profile Station(std::uint8_t station) {
    profile::Profile p;
    p.station = station;
    return p;
}

profile::RunResult Applied(bool ok, std::uint8_t station, QString error = {}) {
    profile::RunResult r;
    r.ok = ok;
    r.station = station;
    r.error = std::move(error);
    if (!ok) return r;  // stopped before the read-back
    r.read.station = station;
    r.read.baud = 19200;
    return r;
}

// A calibration's channels as it describes them.
records::Calibrated Channels(bool passed, const QString& action = {}) {
    QJsonObject second{{"channel", 2}, {"offset_before", 0}, {"offset_after", -0.4}};
    second.insert("verdict", passed ? "pass" : "fail");
    if (!action.isEmpty()) second.insert("action", action);
    const QJsonArray channels = {
        QJsonObject{{"channel", 1}, {"offset_before", 0.1}, {"offset_after", 0.5}, {"verdict", "pass"}}, second};
    return {{{"channels", channels}}, passed};
}

struct Case {
    const char* what;
    std::function<Record(const RecordBuilder&, const Subject&)> build;
    Kind kind;
    Status status;
    const char* detail;
    const char* valuesAfter;
    const char* lineAfterStation;  // the station the module answers at after it
};

const Case kCases[] = {
    {"a value set",
     [](const RecordBuilder& b, const Subject& s) {
         return b.Set(s, {{}, Offset(2, -10), {}}, Ending::Of(Ended(line::Outcome::Answered)));
     },
     Kind::Set, Status::Ok, "", R"({"offsets":[null,-1,null,null]})", "5"},
    {"a new address read back",
     [](const RecordBuilder& b, const Subject& s) {
         return b.Set(s, {Station(5), Station(7), Station(7)}, Ending::Of(Ended(line::Outcome::Answered)));
     },
     Kind::Set, Status::Ok, "", R"({"address":7})", "7"},
    {"a set the module refused",
     [](const RecordBuilder& b, const Subject& s) {
         return b.Set(s, {{}, Offset(1, 5), {}}, Ending::Of(Ended(line::Outcome::Exception, {5, 0x86, 2, 0, 0})));
     },
     Kind::Set, Status::Failed, "exception 02", R"({"offsets":[0.5,null,null,null]})", "5"},
    {"a set unanswered",
     [](const RecordBuilder& b, const Subject& s) {
         return b.Set(s, {{}, Offset(1, 5), {}}, Ending::Of(Ended(line::Outcome::NoAnswer)));
     },
     Kind::Set, Status::Failed, "no answer", R"({"offsets":[0.5,null,null,null]})", "5"},
    {"an apply",
     [](const RecordBuilder& b, const Subject& s) { return b.Apply(s, Station(5), Station(7), Applied(true, 7)); },
     Kind::Apply, Status::Ok, "", R"({"address":7,"baud":19200})", "7"},
    {"an apply stopped by the line",
     [](const RecordBuilder& b, const Subject& s) {
         return b.Apply(s, Station(5), Station(7), Applied(false, 5, QStringLiteral("no answer")));
     },
     Kind::Apply, Status::Failed, "no answer", "{}", "5"},
    {"a calibration", [](const RecordBuilder& b, const Subject& s) { return b.Calibration(s, Channels(true), {}); },
     Kind::Calibration, Status::Ok, "", R"({"offsets":[0.5,-0.4]})", "5"},
    {"a calibration not passed",
     [](const RecordBuilder& b, const Subject& s) { return b.Calibration(s, Channels(false, "repair"), {}); },
     Kind::Calibration, Status::Failed, "not passed: CH2 repair", R"({"offsets":[0.5,-0.4]})", "5"},
    {"a calibration refused",
     [](const RecordBuilder& b, const Subject& s) {
         return b.Calibration(s, Channels(true), Ending::Refused(QStringLiteral("an offset out of range")));
     },
     Kind::Calibration, Status::Refused, "an offset out of range", R"({"offsets":[0.5,-0.4]})", "5"},
    {"a restart",
     [](const RecordBuilder& b, const Subject& s) {
         return b.Guarded(Kind::Restart, s, Ending::Of(Ended(line::Outcome::Answered)));
     },
     Kind::Restart, Status::Ok, "", "{}", "5"},
    {"a restart unanswered",
     [](const RecordBuilder& b, const Subject& s) {
         return b.Guarded(Kind::Restart, s, Ending::Of(Ended(line::Outcome::Garbled)));
     },
     Kind::Restart, Status::Failed, "no answer that matches the request", "{}", "5"},
    {"a reset",
     [](const RecordBuilder& b, const Subject& s) {
         return b.Guarded(Kind::Reset, s, Ending::Of(Ended(line::Outcome::Answered)));
     },
     Kind::Reset, Status::Ok, "", "{}", "5"},
};

TEST(RecordBuilder, EachActionMakesOneRecordWhicheverFrontEndHandsItOver) {
    const RecordBuilder builder(QStringLiteral("wang"), QStringLiteral("SN-1"));
    profile::Profile toolLine = Station(5);
    toolLine.baud = 9600;
    toolLine.parity = 0;
    toolLine.stopBits = 0;
    const Subject window{5, {}, {}};
    const Subject tool{5, 100, toolLine};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const Record fromWindow = c.build(builder, window);
        const Record fromTool = c.build(builder, tool);
        for (const Record* r : {&fromWindow, &fromTool}) {
            EXPECT_EQ(r->kind, c.kind);
            EXPECT_EQ(r->outcome, c.status);
            EXPECT_EQ(r->detail, QString::fromUtf8(c.detail));
            EXPECT_EQ(Json(r->valuesAfter), QString::fromUtf8(c.valuesAfter));
            EXPECT_EQ(r->lineAfter.value("station").toInt(), QString::fromUtf8(c.lineAfterStation).toInt());
            EXPECT_EQ(r->station, 5);
            EXPECT_EQ(r->serial, "SN-1");
            EXPECT_EQ(r->operatorName, "wang");
        }
        // What the action did is the same record from either.
        EXPECT_EQ(Json(fromWindow.valuesBefore), Json(fromTool.valuesBefore));
        EXPECT_EQ(Json(fromWindow.details), Json(fromTool.details));
        EXPECT_NE(fromWindow.uuid, fromTool.uuid);
        // What only the tool knows: the module's ID and the PC's line.
        EXPECT_FALSE(fromWindow.moduleId);
        EXPECT_EQ(fromTool.moduleId, 100);
        EXPECT_EQ(Json(fromWindow.lineBefore), R"({"station":5})");
        EXPECT_EQ(Json(fromTool.lineBefore), R"({"baud":9600,"parity":"NONE","station":5,"stop_bits":"1"})");
    }
}

TEST(RecordBuilder, AnApplyThatReadsBackOtherwiseSaysWhatDiffers) {
    profile::RunResult run = Applied(true, 7);
    run.ok = false;
    run.differences.push_back({QStringLiteral("offsets"), 4, QStringLiteral("1.2"), QStringLiteral("0")});
    const Record r = RecordBuilder({}, {}).Apply({7, {}, {}}, {}, Offset(4, 12), run);
    EXPECT_EQ(r.outcome, Status::Failed);
    EXPECT_EQ(r.detail, profile::ProfileDiff::Describe(run.differences.front()));
    EXPECT_EQ(Json(r.details), R"({"wanted":{"offsets":[null,null,null,1.2]}})");
    EXPECT_EQ(r.operatorName, records::LoginName());
}

TEST(RecordBuilder, ACommissioningReportGivesItsModulesRecord) {
    struct Row {
        const char* result;
        Status status;
        const char* detail;
    };
    const Row rows[] = {
        {"ok", Status::Ok, ""},
        {"refused: station 7 already answers on the line", Status::Refused, "station 7 already answers on the line"},
        {"failed: another module answers at station 7", Status::Failed, "another module answers at station 7"},
        {"error: exit status 3", Status::Failed, "no answer from station 1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.result);
        const records::Report report = {{"time", "2026-12-14T10:00:00.000Z"},
                                        {"station", 1},
                                        {"id", 102},
                                        {"address_before", 1},
                                        {"baud_before", 9600},
                                        {"parity_before", "NONE"},
                                        {"stop_bits_before", "1"},
                                        {"address", 7},
                                        {"baud", 19200},
                                        {"parity", "EVEN"},
                                        {"stop_bits", "1"},
                                        {"offsets", QJsonArray{0.5, -0.3, 0, 1.2}},
                                        {"result", row.result}};
        const Record r = RecordBuilder(QStringLiteral("wang"), QStringLiteral("SN-2"))
                             .Commission(report, "no answer from station 1");
        EXPECT_EQ(r.kind, Kind::Commission);
        EXPECT_EQ(r.outcome, row.status);
        EXPECT_EQ(r.detail, QString::fromUtf8(row.detail));
        EXPECT_EQ(r.moduleId, 102);
        EXPECT_EQ(r.station, 1);
        EXPECT_EQ(r.serial, "SN-2");
        EXPECT_EQ(Json(r.lineBefore), R"({"baud":9600,"parity":"NONE","station":1,"stop_bits":"1"})");
        EXPECT_EQ(Json(r.valuesAfter),
                  R"({"baud":19200,"offsets":[0.5,-0.3,0,1.2],"parity":"EVEN","station":7,"stop_bits":"1"})");
    }
}

}  // namespace
