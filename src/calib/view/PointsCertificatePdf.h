#pragma once

#include "calib/Points.h"

#include <QString>

namespace calib {

// The certificate of a calibration at several points, as A4 pages of PDF,
// every label in Chinese and English: the laboratory, the certificate's
// number and "page x of y" on every page, the item, the method, the dates,
// the ambient conditions, the reference's traceability, per point and
// channel the results as found and as left with their expanded uncertainty
// and verdicts, the adjustment, the drift, the decision rule and the
// statement of conformity, who authorises it, the SHA-256 of its data, and
// the uncertainty budget in an annex. The data and the hash also ride in the
// PDF's metadata. The record must be sealed (its number and hash set).
bool WritePointsCertificatePdf(const PointsRecord& record, const QString& path, QString& error);

}  // namespace calib
