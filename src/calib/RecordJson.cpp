/*
 * Turns a calibration record's channels into a JSON array for the records. Each channel with a
 * reference becomes one object, numbered from 1, with tenths divided by ten into degrees and
 * absent values as JSON null.
 */
#include "RecordJson.h"

#include <QJsonObject>

namespace calib {
namespace {

QJsonValue Mean(const std::optional<double>& t) { return t ? QJsonValue(*t / 10.0) : QJsonValue(); }
QJsonValue Tenths(const std::optional<std::int16_t>& t) { return t ? QJsonValue(*t / 10.0) : QJsonValue(); }

}  // namespace

QJsonArray ChannelsJson(const CalibrationRecord& record) {
    QJsonArray channels;
    for (std::size_t i = 0; i < record.channels.size(); ++i) {
        const ChannelRecord& c = record.channels[i];
        // A channel without a reference took no part and is skipped, so the numbers in the array
        // can have gaps, e.g. 1 and 3.
        if (!c.referenceTenths) continue;
        channels.append(QJsonObject{
            {QStringLiteral("channel"), static_cast<int>(i + 1)},
            {QStringLiteral("reference"), Tenths(c.referenceTenths)},
            {QStringLiteral("as_found"), Mean(c.asFoundTenths)},
            {QStringLiteral("as_left"), Mean(c.asLeftTenths)},
            {QStringLiteral("offset_before"), c.offsetBeforeTenths / 10.0},
            {QStringLiteral("offset_after"), Tenths(c.offsetAfterTenths)},
            {QStringLiteral("verdict"), c.outcome == Outcome::Pass ? QStringLiteral("pass") : QStringLiteral("fail")}});
    }
    return channels;
}

}  // namespace calib
