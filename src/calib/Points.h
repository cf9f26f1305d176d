#pragma once

// A calibration at one or several temperatures: at each point the reference
// and the module's stable reading per channel, as found before any trim and
// as left after it; from them the adjustment per channel, each result's
// uncertainty and verdict, and the drift since the last calibration. The
// single-point trim is the calibration with one point. Pure arithmetic: the
// procedure on the line fills the readings in, the window, the tool and the
// certificate show the same record.

#include "Adjustment.h"
#include "Budget.h"
#include "Record.h"

#include <QString>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace calib {

inline constexpr int kMaxPoints = 7;

// "0,50,100": one to kMaxPoints temperatures in °C with at most one decimal,
// each once; nullopt with the reason otherwise.
std::optional<std::vector<std::int16_t>> ParsePoints(std::string_view text, QString& why);

// One channel's visit to one point.
struct Reading {
    std::optional<std::int16_t> referenceTenths;  // none: the channel was left out
    std::optional<double> meanTenths;             // none: no stable reading
    double stdDevTenths = 0;
    int samples = 0;

    std::optional<double> ErrorTenths() const;
};

struct PointChannel {
    Reading asFound;
    Reading asLeft;
    Budget foundBudget;
    Budget leftBudget;
    bool foundConforms = false;
    bool leftConforms = false;
    // As-found error minus the previous as-left error at this point; none:
    // no earlier calibration of this serial number at this point.
    std::optional<double> driftTenths;
};

struct Point {
    std::int16_t nominalTenths = 0;
    bool asLeftTaken = false;
    std::array<PointChannel, 4> channels{};
};

struct PointSettings {
    int toleranceTenths = 2;
    double limitTenths = 1;  // the adjustment limit
    BudgetSettings budget;
    bool asLeftEveryPoint = true;  // false: only at the adjustment point
};

struct ChannelSummary {
    bool chosen = false;
    Adjustment adjustment;
    std::optional<std::int16_t> offsetAfterTenths;  // as read back after the write
    bool foundConforms = false;                     // every as-found result conforms
    Conclusion conclusion = Conclusion::LeftOut;
};

// Previous as-left errors, in tenths, by point and channel.
using EarlierAsLeft = std::map<std::int16_t, std::array<std::optional<double>, 4>>;

struct CalibrationRecord {
    std::uint16_t moduleId = 0;
    int station = 0;
    QString serial;
    QString port;
    long baud = 0;
    QString lineSettings;
    QDateTime when;
    Attestation attestation;
    int windowMs = 0;
    int spreadTenths = 0;
    PointSettings settings;
    std::vector<Point> points;
    std::array<ChannelSummary, 4> channels{};
    bool earlier = false;  // an earlier calibration of this serial number was found
    // The certificate's unique number and the SHA-256 of the data it certifies.
    QString certificateNumber;
    QString sha256;

    // Every channel that took part passed, and at least one did.
    bool Passed() const;
    bool AnyRepair() const;
};

// Where the as left is taken when not at every point: the middle of the list.
std::size_t AdjustmentPoint(std::size_t pointCount);
// Whether the as left is taken at point `index`.
bool AsLeftAt(const PointSettings& settings, std::size_t index, std::size_t pointCount);

// The adjustment per channel from the as-found readings and the offsets the
// module holds.
void Plan(CalibrationRecord& record, const std::array<std::int16_t, 4>& currentOffsetsTenths);
// Budgets, the verdict of every result and the channels' outcomes.
void Judge(CalibrationRecord& record);
// The drift at every point; `earlier` none: no earlier calibration.
void ApplyDrift(CalibrationRecord& record, const std::optional<EarlierAsLeft>& earlier);

}  // namespace calib
