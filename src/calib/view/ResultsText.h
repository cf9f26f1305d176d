#pragma once

#include "calib/Points.h"

#include <QString>

namespace calib {

// A finished calibration as the window shows it: the rule, per point and
// channel as found and as left with their uncertainty, verdict and drift,
// each channel's adjustment in words, and the uncertainty budget.
QString ResultsText(const CalibrationRecord& record);

}  // namespace calib
