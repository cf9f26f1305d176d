#pragma once

// The calibration's settings and the technician's texts in the settings
// store (section [Calibration]), shared by every program that calibrates.
// `app` names whose settings file: empty, this program's own (kv27-ctl reads
// the console's).

#include "Calibration.h"
#include "Points.h"
#include "Record.h"

namespace calib {

// The settings' limits, for the window and for a hand-edited file alike.
inline constexpr int kMinWindowS = 5;
inline constexpr int kMaxWindowS = 600;
inline constexpr int kMaxSettingTenths = 50;  // spread and tolerance, 5.0 °C

CalibSettings LoadSettings(const QString& app = {});
void SaveSettings(const CalibSettings& settings);
// The rules of a calibration at several points: AdjustmentLimit and
// ReferenceUncertainty in degrees (the limit by default half the
// tolerance), DecisionRule simple or guarded, AsLeft every or adjustment.
PointSettings LoadPointSettings(const CalibSettings& settings, const QString& app = {});
void SavePointSettings(const PointSettings& settings);
Attestation LoadAttestation(const QString& app = {});
void SaveAttestation(const Attestation& attestation);
// Where the last certificate went; empty when none has been saved.
QString LoadFolder();
void SaveFolder(const QString& folder);

}  // namespace calib
