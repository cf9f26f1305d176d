#pragma once

// The calibration's settings and the technician's texts in the settings
// store (section [Calibration]), shared by every program that calibrates.

#include "Calibration.h"
#include "Record.h"

namespace calib {

// The settings' limits, for the window and for a hand-edited file alike.
inline constexpr int kMinWindowS = 5;
inline constexpr int kMaxWindowS = 600;
inline constexpr int kMaxSettingTenths = 50;  // spread and tolerance, 5.0 °C

CalibSettings LoadSettings();
void SaveSettings(const CalibSettings& settings);
Attestation LoadAttestation();
void SaveAttestation(const Attestation& attestation);
// Where the last certificate went; empty when none has been saved.
QString LoadFolder();
void SaveFolder(const QString& folder);

}  // namespace calib
