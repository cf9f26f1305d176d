#pragma once

// What a calibration hands on to its record: the window and kv27-ctl hand
// on the same, and the record's details are made from it in one place.

#include "Points.h"

#include <QJsonArray>
#include <QJsonObject>

namespace calib {

struct Result {
    CalibrationRecord record;  // as far as the run got; sealed once finished
    bool finished = false;     // as left taken at every visit
    bool refused = false;      // an offset beyond the register: nothing written
    QString certificateFile;   // the certificate's PDF as written, absolute; empty: none
};

// The record's details: the points, the channels' adjustments and verdicts,
// the rules (fixed English words, degrees as numbers); with one point each
// channel's reference, as found and as left too; the certificate's number
// and SHA-256 once sealed, its name and file once written.
QJsonObject Details(const Result& result);

}  // namespace calib
