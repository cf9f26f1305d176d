#pragma once

#include "calib/Record.h"

#include <QString>

namespace calib {

// The calibration certificate as one A4 page of PDF, every label in Chinese
// and English whatever the interface's language: the module, the line, the
// time, who calibrated with what, the rules, and per channel reference, as
// found, offsets and as left with their result. False with the reason when
// the file cannot be written.
bool WriteCertificatePdf(const CalibrationRecord& record, const QString& path, QString& error);

// Whether `path` can be written (made or emptied now), the reason in `error`
// if not: QPdfWriter says nothing when it cannot write, so a writer asks first.
bool CanWritePdf(const QString& path, QString& error);

}  // namespace calib
