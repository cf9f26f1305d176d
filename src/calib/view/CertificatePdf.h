#pragma once

#include "calib/Points.h"

#include <QString>

namespace calib {

// The calibration's certificate, as A4 pages of PDF, every label in Chinese
// and English: the laboratory, the certificate's number and "page x of y" on
// every page, the item, the method, the dates, the ambient conditions, the
// reference's traceability, per point and channel the results as found and
// as left with their expanded uncertainty and verdicts (one point, one row
// per channel), the adjustment, the drift, the decision rule and the
// statement of conformity, who authorises it, the SHA-256 of its data, and
// the uncertainty budget in an annex. The data and the hash also ride in the
// PDF's metadata, so that it can be verified. The record must be sealed (its
// number and hash set). False with the reason when the file cannot be written.
bool WriteCertificatePdf(const CalibrationRecord& record, const QString& path, QString& error);

// Whether `path` can be written (made or emptied now), the reason in `error`
// if not: QPdfWriter says nothing when it cannot write, so a writer asks first.
bool CanWritePdf(const QString& path, QString& error);

}  // namespace calib
