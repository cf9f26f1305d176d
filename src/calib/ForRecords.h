#pragma once

// What a calibration hands the records' builder: the window and kv27-ctl
// hand on the same calib::Result, whatever its number of points.

#include "Result.h"
#include "records/RecordBuilder.h"

namespace calib {

inline records::Calibrated ForRecords(const Result& result) { return {Details(result), result.record.Passed()}; }

}  // namespace calib
