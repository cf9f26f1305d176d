#pragma once

// What a calibration hands the records' builder: its channels and verdict.
// One small function for each of today's results, kept apart so that one
// result type replaces both in one place.

#include "Points.h"
#include "PointsJson.h"
#include "Record.h"
#include "RecordJson.h"
#include "records/RecordBuilder.h"

namespace calib {

inline records::Calibrated ForRecords(const CalibrationRecord& record) {
    return {{{QStringLiteral("channels"), ChannelsJson(record)}}, record.Passed()};
}

// With the certificate's number and hash once the record is sealed.
inline records::Calibrated ForRecords(const PointsRecord& record) {
    QJsonObject details = PointsJson(record);
    if (!record.sha256.isEmpty()) {
        details.insert(QStringLiteral("certificate_number"), record.certificateNumber);
        details.insert(QStringLiteral("sha256"), record.sha256);
    }
    return {details, record.Passed()};
}

}  // namespace calib
