#pragma once

// What a calibration found and left, per channel and as a whole: the
// certificate's data, whoever draws it (a PDF page, a CSV row, a terminal).

#include "Proposal.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace calib {

enum class Outcome {
    LeftOut,  // no reference: nothing claimed
    Pass,     // as left within the tolerance
    Fail,     // in error, refused, not verified, or outside the tolerance
};

struct ChannelRecord {
    std::optional<std::int16_t> referenceTenths;
    Verdict verdict = Verdict::LeftOut;
    std::optional<double> asFoundTenths;  // the stable mean before the trim
    std::optional<double> asFoundErrorTenths;
    std::int16_t offsetBeforeTenths = 0;
    std::optional<std::int16_t> offsetAfterTenths;  // as read back after the write
    std::optional<double> asLeftTenths;             // the stable mean after it
    std::optional<double> asLeftErrorTenths;
    Outcome outcome = Outcome::LeftOut;
};

// What the technician types into the window, remembered between runs.
struct Attestation {
    QString technician;
    QString instrument;  // the reference thermometer
    QString instrumentCertificate;
    QString ambient;  // as the technician states it, e.g. "23.5 °C, 45 %RH"
    // The certificate's issuer and who authorises it.
    QString laboratory;
    QString laboratoryAddress;
    QString authoriser;
    QString authoriserRole;
};

struct CalibrationRecord {
    std::uint16_t moduleId = 0;
    int station = 0;
    QString port;  // "COM3"
    long baud = 0;
    QString lineSettings;  // "8-N-1"
    QDateTime when;        // local time, with its offset from UTC
    Attestation attestation;
    int windowMs = 0;
    int spreadTenths = 0;
    int toleranceTenths = 0;
    std::array<ChannelRecord, 4> channels{};

    bool Passed() const;  // every channel that took part passed, and at least one did
};

// Tenths as degrees with one decimal ("-0.7"), or with two for a mean ("25.03").
QString Degrees(int tenths);
QString MeanDegrees(double tenths);
QString OutcomeText(Outcome outcome);

}  // namespace calib
