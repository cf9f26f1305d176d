/*
 * Builds a record's details as JSON, starting from PointsJson's object. With exactly one point it
 * adds each channel's reference, as-found mean and as-left mean. It then adds the certificate
 * number and hash once sealed, and the certificate's name and path once a file was written.
 */
#include "Result.h"

#include "CertificateCsv.h"
#include "PointsJson.h"

#include <QJsonArray>

namespace calib {
namespace {

QJsonValue Mean(const std::optional<double>& t) { return t ? QJsonValue(*t / 10.0) : QJsonValue(); }
QJsonValue Tenths(const std::optional<std::int16_t>& t) { return t ? QJsonValue(*t / 10.0) : QJsonValue(); }

}  // namespace

QJsonObject Details(const Result& result) {
    const CalibrationRecord& r = result.record;
    QJsonObject details = PointsJson(r);
    if (r.points.size() == 1) {
        // One point: the channel's own figures, as the records have always kept them.
        const Point& p = r.points.front();
        QJsonArray channels;
        for (const QJsonValue& v : details.value(QStringLiteral("channels")).toArray()) {
            QJsonObject c = v.toObject();
            // The index comes from the object's own channel number, counted from 1: channel 3
            // reads p.channels[2].
            const PointChannel& pc =
                p.channels[static_cast<std::size_t>(c.value(QStringLiteral("channel")).toInt() - 1)];
            c.insert(QStringLiteral("reference"), Tenths(pc.asFound.referenceTenths));
            c.insert(QStringLiteral("as_found"), Mean(pc.asFound.meanTenths));
            // As left stays null until the point's as-left reading was taken.
            c.insert(QStringLiteral("as_left"), p.asLeftTaken ? Mean(pc.asLeft.meanTenths) : QJsonValue());
            channels.append(c);
        }
        details.insert(QStringLiteral("channels"), channels);
    }
    // The number and the hash go in together, keyed on the hash, so a record not yet sealed
    // carries neither.
    if (!r.sha256.isEmpty()) {
        details.insert(QStringLiteral("certificate_number"), r.certificateNumber);
        details.insert(QStringLiteral("sha256"), r.sha256);
    }
    if (!result.certificateFile.isEmpty()) {
        details.insert(QStringLiteral("certificate"), CertificateBaseName(r));
        details.insert(QStringLiteral("certificate_file"), result.certificateFile);
    }
    return details;
}

}  // namespace calib
