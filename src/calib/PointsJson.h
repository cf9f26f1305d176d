#pragma once

// A calibration at several points as the records keep it: fixed English
// words and degrees as numbers, whoever made it; and back, the as-left
// errors a later calibration takes its drift from.

#include "Points.h"

#include <QJsonObject>

namespace calib {

// The action's fixed word: "adjusted", "no adjustment", "repair", ...
QString ActionName(Action action);

// The points, the channels' adjustments and verdicts, the rule and limits.
QJsonObject PointsJson(const CalibrationRecord& record);

// The as-left errors a record's details hold, by point; none when they hold
// no as left at any point (an older record, a run that stopped early).
std::optional<EarlierAsLeft> EarlierFromJson(const QJsonObject& details);

}  // namespace calib
