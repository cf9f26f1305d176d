#pragma once

// One action that changed or certified a module, as it is kept: who did what
// to which module, where and when, and what it held before and after.

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace records {

// What a record's action was; the words are the stores' and the tool's.
enum class Kind { Commission, Apply, Set, Calibration, Restart, Reset };

// How an action ended, as the record keeps it (the stores' "outcome").
enum class Status {
    Ok,
    Failed,   // the detail says what differs, or where it stopped
    Refused,  // the detail says why nothing was written
};

struct Record {
    QString uuid;  // without braces; the key in both stores
    QDateTime at;  // UTC, to the millisecond
    QString host;
    QString operatorName;
    QString serial;               // empty: not known
    std::optional<int> moduleId;  // the module's ID register
    std::optional<int> station;   // the station the action began at
    Kind kind = Kind::Set;
    QJsonObject lineBefore;  // station and line settings
    QJsonObject lineAfter;
    QJsonObject valuesBefore;
    QJsonObject valuesAfter;
    Status outcome = Status::Ok;
    QString detail;
    QJsonObject details;  // what only some kinds have (a calibration's channels)
    QString program;      // the program and its version

    // "ok", "failed: what differs", "refused: why".
    QString ResultText() const;
};

// A record begun now on this PC by `operatorName`: a fresh UUID, the time,
// the host and the program's version.
Record NewRecord(Kind kind, const QString& operatorName);

// The operator when none is given: the login name.
QString LoginName();

QString KindName(Kind kind);
std::optional<Kind> KindFromName(const QString& name);
QString OutcomeName(Status outcome);
std::optional<Status> OutcomeFromName(const QString& name);

// UTC with milliseconds, as both stores keep it and JSON writes it:
// 2026-12-14T17:05:09.123Z. Text in this form sorts as time does.
QString UtcText(const QDateTime& at);

// The whole record as one JSON object, the tool's and the export's form.
QJsonObject ToJson(const Record& r);

}  // namespace records
