#pragma once

// The words a calibration's results are told in, whoever draws them (a PDF
// page, a CSV row, a terminal), and what the technician attests.

#include <QDateTime>
#include <QString>

namespace calib {

// What a calibration concludes of one channel: not the line's outcome of a
// request, nor the records' outcome of an action.
enum class Conclusion {
    LeftOut,  // no reference: nothing claimed
    Pass,     // trimmed as written (or needing none), and as left conforms
    Fail,     // in error, refused, not verified, or outside the tolerance
};

// What the technician types into the window, remembered between runs.
struct Attestation {
    QString technician;
    QString instrument;  // the reference thermometer
    QString instrumentCertificate;
    QString ambient;  // as the technician states it, e.g. "23.5 °C, 45 %RH"
    // The certificate's issuer and who authorises it.
    QString laboratory;
    QString laboratoryAddress;
    QString authoriser;
    QString authoriserRole;
};

// Tenths as degrees with one decimal ("-0.7"), or with two for a mean ("25.03").
QString Degrees(int tenths);
QString MeanDegrees(double tenths);
QString ConclusionText(Conclusion conclusion);

}  // namespace calib
