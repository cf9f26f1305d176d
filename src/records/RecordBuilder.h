#pragma once

// One record from what the domain returns: the values a write asked for and
// what was read around it, a run's result (profile::RunResult), a request's
// end (line::Result), a calibration's outcome, a commissioning's report. The
// window and kv27-ctl hand it the same things, so that one action leaves one
// record whichever of them did it; nothing here reads printed text or
// request bytes.

#include "Record.h"
#include "profile/Profile.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace line {
struct Result;
}
namespace profile {
struct RunResult;
}

namespace records {

// How an action ended, in the record's words.
struct Ending {
    Status status = Status::Ok;
    QString detail;

    static Ending Failed(QString why) { return {Status::Failed, std::move(why)}; }
    static Ending Refused(QString why) { return {Status::Refused, std::move(why)}; }
    // One request's end: answered, an exception, no answer, a garbled one.
    static Ending Of(const line::Result& request);
    // A run's end: its first failed request and what differs after it.
    static Ending Of(const profile::RunResult& run);
};

// The module an action began at, and the PC's line then.
struct Subject {
    std::uint8_t station = 0;
    std::optional<int> moduleId;
    // The line's settings with the station: empty where the front end does
    // not follow the line (the record keeps the station alone).
    profile::Profile line;
};

// What a write asked for and what was read around it: each holds only the
// settings it knows (a button knows what it asked, not what was before).
struct Values {
    profile::Profile before;
    profile::Profile wanted;
    profile::Profile readBack;
};

// A calibration's outcome, as the calibration describes it: its channels
// (offset_before, offset_after, verdict and, at several points, action) and
// whatever its certificate adds.
struct Calibrated {
    QJsonObject details;
    bool passed = false;
};

// A commissioning's report of one module: its row as written (id, the line
// settings before and after, offsets, result: "ok", "failed: ...",
// "refused: ...", "error: ...").
using Report = std::vector<std::pair<QString, QJsonValue>>;

class RecordBuilder {
public:
    // The operator (empty: the login name) and the module's serial number.
    RecordBuilder(QString operatorName, QString serial);

    // A value or offsets written (a button, kv27-ctl set).
    Record Set(const Subject& subject, const Values& values, const Ending& how) const;
    // A profile written and read back; `before` what the module held.
    Record Apply(const Subject& subject, const profile::Profile& before, const profile::Profile& wanted,
                 const profile::RunResult& result) const;
    // A restart or a reset.
    Record Guarded(Kind kind, const Subject& subject, const Ending& how) const;
    // A calibration that got as far as its result; `how` says what went
    // wrong besides (a certificate not written, a run refused or stopped).
    Record Calibration(const Subject& subject, const Calibrated& done, const Ending& how) const;
    // One commissioned module; `why` stands for an "error" row's words.
    Record Commission(const Report& row, const QString& why) const;

    // A profile's settings as the records name them; the offsets only where
    // one is known.
    static QJsonObject ValuesOf(const profile::Profile& p);
    // The line's settings as the records keep them: station, baud, parity, stop_bits.
    static QJsonObject LineOf(const profile::Profile& p);

private:
    Record Begin(Kind kind, const Subject& subject) const;

    QString operator_;
    QString serial_;
};

}  // namespace records
