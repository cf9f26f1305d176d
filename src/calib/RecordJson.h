#pragma once

// A calibration's channels as the records keep them: fixed English words,
// degrees as numbers, whoever made the record (the window or kv27-ctl).

#include "Record.h"

#include <QJsonArray>

namespace calib {

// The channels that took part: reference, as found, as left, the offsets
// before and after, and the verdict ("pass", "fail").
QJsonArray ChannelsJson(const CalibrationRecord& record);

}  // namespace calib
