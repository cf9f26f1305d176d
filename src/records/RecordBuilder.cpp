/*
 * Turns what an action returned into one Record. Every builder but Commission starts from Begin,
 * which stamps the builder's operator and serial and the subject's station, ID and line. The
 * builder then fills the values, updates lineAfter and takes outcome and detail from an Ending.
 * Commission instead reads a commissioning report row by column name.
 */
#include "RecordBuilder.h"

#include "line/Request.h"
#include "profile/ProfileDiff.h"
#include "profile/ProfileFile.h"
#include "profile/ProfileRunner.h"

#include <QJsonArray>
#include <QStringList>

#include <algorithm>

namespace records {
namespace {

const QString kStation = QStringLiteral("station");
const QString kOffsets = QStringLiteral("offsets");
// The line's settings as a commissioning's report names them, before
// (suffix _before) and after.
const QStringList kReportSettings = {QStringLiteral("address"), QStringLiteral("baud"), QStringLiteral("parity"),
                                     QStringLiteral("stop_bits")};

// A line's setting named as the records name it.
QString LineKey(const QString& setting) { return setting == QLatin1String("address") ? kStation : setting; }

// The first column with that name wins. A missing one gives Undefined, which Commission tells
// apart from a column that is present but null.
QJsonValue Field(const Report& row, const QString& name) {
    for (const auto& [key, value] : row)
        if (key == name) return value;
    return QJsonValue(QJsonValue::Undefined);
}

// What the module holds after a write: what was read back, else what was asked.
profile::Profile After(const Values& v) {
    // Each setting the read-back knows replaces what was asked: wanted baud 9600 with read-back
    // 19200 gives 19200, and a parity the read-back lacks stays as asked. Offsets merge channel by
    // channel; any other field comes from wanted alone.
    profile::Profile p = v.wanted;
    const profile::Profile& back = v.readBack;
    if (back.station) p.station = back.station;
    if (back.baud) p.baud = back.baud;
    if (back.parity) p.parity = back.parity;
    if (back.stopBits) p.stopBits = back.stopBits;
    for (std::size_t i = 0; i < p.offsets.size(); ++i)
        if (back.offsets[i]) p.offsets[i] = back.offsets[i];
    return p;
}

// The line after: the settings it kept before, each as the module now holds it.
QJsonObject LineAfter(const QJsonObject& before, const profile::Profile& now) {
    // Only keys the line already had are updated, each to what LineOf(now) gives under that name.
    // Keys only in now are dropped, so a line that held just the station still records just the
    // station.
    QJsonObject after = before;
    const QJsonObject changed = RecordBuilder::LineOf(now);
    for (auto it = changed.begin(); it != changed.end(); ++it)
        if (after.contains(it.key())) after.insert(it.key(), it.value());
    return after;
}

}  // namespace

// Answered gives the default Ending, Ok with no detail. An exception shows reply[2] as two hex
// digits (code 2 gives "exception 02"), or 00 when the reply is shorter than three bytes.
Ending Ending::Of(const line::Result& request) {
    switch (request.outcome) {
        case line::Outcome::Answered: return {};
        case line::Outcome::Exception:
            return Failed(QStringLiteral("exception %1")
                              .arg(request.reply.size() > 2 ? request.reply[2] : 0, 2, 16, QLatin1Char('0')));
        case line::Outcome::NoAnswer: return Failed(QStringLiteral("no answer"));
        default: return Failed(QStringLiteral("no answer that matches the request"));
    }
}

// The run's error comes first, then each difference as ProfileDiff describes it, joined by "; ".
// The status follows run.ok alone, so an ok run still carries any differences in its detail.
Ending Ending::Of(const profile::RunResult& run) {
    QStringList what;
    if (!run.error.isEmpty()) what << run.error;
    for (const profile::Difference& d : run.differences) what << profile::ProfileDiff::Describe(d);
    return {run.ok ? Status::Ok : Status::Failed, what.join(QStringLiteral("; "))};
}

RecordBuilder::RecordBuilder(QString operatorName, QString serial)
    : operator_(std::move(operatorName)), serial_(std::move(serial)) {}

// Every field JsonFields gives is kept, except that offsets is left out when no channel's offset
// is known.
QJsonObject RecordBuilder::ValuesOf(const profile::Profile& p) {
    QJsonObject o;
    const bool anyOffset = std::any_of(p.offsets.begin(), p.offsets.end(), [](const auto& v) { return v.has_value(); });
    for (const auto& [name, value] : profile::ProfileFile::JsonFields(p))
        if (name != kOffsets || anyOffset) o.insert(name, value);
    return o;
}

QJsonObject RecordBuilder::LineOf(const profile::Profile& p) {
    QJsonObject o;
    for (const auto& [name, value] : profile::ProfileFile::JsonFields(p))
        if (name != kOffsets) o.insert(LineKey(name), value);
    return o;
}

// A subject line without a station takes the subject's. lineAfter starts as a copy of lineBefore
// and stays so for Guarded records.
Record RecordBuilder::Begin(Kind kind, const Subject& subject) const {
    Record r = NewRecord(kind, operator_);
    r.serial = serial_;
    r.station = subject.station;
    r.moduleId = subject.moduleId;
    profile::Profile line = subject.line;
    if (!line.station) line.station = subject.station;
    r.lineBefore = LineOf(line);
    r.lineAfter = r.lineBefore;
    return r;
}

Record RecordBuilder::Set(const Subject& subject, const Values& values, const Ending& how) const {
    Record r = Begin(Kind::Set, subject);
    const profile::Profile after = After(values);
    r.valuesBefore = ValuesOf(values.before);
    r.valuesAfter = ValuesOf(after);
    r.lineAfter = LineAfter(r.lineBefore, after);
    r.outcome = how.status;
    r.detail = how.detail;
    return r;
}

Record RecordBuilder::Apply(const Subject& subject, const profile::Profile& before, const profile::Profile& wanted,
                            const profile::RunResult& result) const {
    Record r = Begin(Kind::Apply, subject);
    r.valuesBefore = ValuesOf(before);
    r.valuesAfter = ValuesOf(result.read);
    r.lineAfter = LineAfter(r.lineBefore, result.read);
    r.lineAfter.insert(kStation, result.station);  // where the module answers now
    r.details = {{QStringLiteral("wanted"), ValuesOf(wanted)}};
    const Ending how = Ending::Of(result);
    r.outcome = how.status;
    r.detail = how.detail;
    return r;
}

Record RecordBuilder::Guarded(Kind kind, const Subject& subject, const Ending& how) const {
    Record r = Begin(kind, subject);
    r.outcome = how.status;
    r.detail = how.detail;
    return r;
}

Record RecordBuilder::Calibration(const Subject& subject, const Calibrated& done, const Ending& how) const {
    Record r = Begin(Kind::Calibration, subject);
    r.details = done.details;
    QJsonArray before, after;
    QStringList failed;
    // offset_before and offset_after are collected in the channels' order. Every channel whose
    // verdict is not pass is named CHn, followed by its action when it has one; channel 3 with no
    // action gives CH3.
    for (const QJsonValue& c : done.details.value(QStringLiteral("channels")).toArray()) {
        const QJsonObject channel = c.toObject();
        before.append(channel.value(QStringLiteral("offset_before")));
        after.append(channel.value(QStringLiteral("offset_after")));
        if (channel.value(QStringLiteral("verdict")) == QJsonValue(QStringLiteral("pass"))) continue;
        const QString action = channel.value(QStringLiteral("action")).toString();
        const QString name = QStringLiteral("CH%1").arg(channel.value(QStringLiteral("channel")).toInt());
        failed << (action.isEmpty() ? name : QStringLiteral("%1 %2").arg(name, action));
    }
    r.valuesBefore = {{kOffsets, before}};
    r.valuesAfter = {{kOffsets, after}};
    // An Ending that is not Ok wins with its own status and detail. Otherwise a calibration not
    // passed is Failed, e.g. "not passed: CH1, CH3", and passed with Ok keeps Begin's Ok.
    if (how.status != Status::Ok) {
        r.outcome = how.status;
        r.detail = how.detail;
    } else if (!done.passed) {
        r.outcome = Status::Failed;
        r.detail = QStringLiteral("not passed: %1").arg(failed.join(QStringLiteral(", ")));
    }
    return r;
}

Record RecordBuilder::Commission(const Report& row, const QString& why) const {
    Record r = NewRecord(Kind::Commission, operator_);
    r.serial = serial_;
    // A row without a station column gives station 0; the ID is kept only when it is a number.
    r.station = Field(row, kStation).toInt();
    if (const QJsonValue id = Field(row, QStringLiteral("id")); id.isDouble()) r.moduleId = id.toInt();
    // The _before column goes to lineBefore and the plain one to lineAfter, with address renamed
    // station: address_before 1 and address 5 give station 1 before and 5 after. Absent columns
    // are left out.
    for (const QString& s : kReportSettings) {
        const QJsonValue before = Field(row, s + QStringLiteral("_before"));
        const QJsonValue after = Field(row, s);
        if (!before.isUndefined()) r.lineBefore.insert(LineKey(s), before);
        if (!after.isUndefined()) r.lineAfter.insert(LineKey(s), after);
    }
    r.valuesBefore = r.lineBefore;
    r.valuesAfter = r.lineAfter;
    if (const QJsonValue offsets = Field(row, kOffsets); offsets.isArray()) r.valuesAfter.insert(kOffsets, offsets);
    const QString text = Field(row, QStringLiteral("result")).toString();
    // The result splits at its first ": ". "failed: CH2" gives Failed with detail CH2, and "ok"
    // gives Ok with no detail. Any word but ok and refused, error included, counts as Failed; for
    // error a non-empty why replaces the detail.
    const qsizetype colon = text.indexOf(QStringLiteral(": "));
    const QString word = colon < 0 ? text : text.left(colon);
    r.outcome = word == QLatin1String("ok")        ? Status::Ok
                : word == QLatin1String("refused") ? Status::Refused
                                                   : Status::Failed;
    r.detail = colon < 0 ? QString() : text.mid(colon + 2);
    // Stopped by the line (no answer, a refusal): its words are the detail.
    if (word == QLatin1String("error") && !why.isEmpty()) r.detail = why;
    return r;
}

}  // namespace records
