/*
 * Turns the per-channel readings of a calibration into verdicts, working on one CalibrationRecord
 * in place with no state of its own. ParsePoints gives the nominal temperatures in tenths. Plan
 * needs the as-found readings and the module's current offsets. Judge then needs the as-left
 * readings and read-back offsets to build budgets and conclusions. ApplyDrift compares the
 * as-found errors with an earlier calibration's as-left errors.
 */
#include "Points.h"

#include "protocol/Reference.h"

#include <QCoreApplication>

#include <algorithm>
#include <string>

namespace calib {

std::optional<std::vector<std::int16_t>> ParsePoints(std::string_view text, QString& why) {
    std::vector<std::int16_t> points;
    std::size_t from = 0;
    // The loop runs once per piece, up to the text's end: for "0,50,100" the pieces are "0", "50"
    // and "100". The last one ends where find returns npos and min clamps it to the size; from
    // then becomes 9 and the loop stops. A trailing comma gives ReadReference one more, empty
    // piece.
    while (from <= text.size()) {
        const std::size_t comma = std::min(text.find(',', from), text.size());
        const auto point = kv27::ReadReference(text.substr(from, comma - from));
        if (!point) {
            why = QCoreApplication::translate("calib::Points", "校准点 \"%1\" 不是温度 (°C, 最多一位小数)")
                      .arg(QString::fromUtf8(text.substr(from, comma - from)));
            return std::nullopt;
        }
        // The count is checked only after the whole text is read, so a bad or repeated point is
        // reported before too many points.
        if (std::find(points.begin(), points.end(), *point) != points.end()) {
            why = QCoreApplication::translate("calib::Points", "校准点 %1 °C 重复").arg(Degrees(*point));
            return std::nullopt;
        }
        points.push_back(*point);
        from = comma + 1;
    }
    if (points.size() > static_cast<std::size_t>(kMaxPoints)) {
        why = QCoreApplication::translate("calib::Points", "最多 %1 个校准点").arg(kMaxPoints);
        return std::nullopt;
    }
    return points;
}

std::optional<double> Reading::ErrorTenths() const {
    if (!referenceTenths || !meanTenths) return std::nullopt;
    return *meanTenths - *referenceTenths;
}

// LeftOut channels neither pass nor fail, and one Fail decides at once; a record whose channels
// are all left out does not pass.
bool CalibrationRecord::Passed() const {
    bool any = false;
    for (const ChannelSummary& c : channels) {
        if (c.conclusion == Conclusion::Fail) return false;
        any = any || c.conclusion == Conclusion::Pass;
    }
    return any;
}

bool CalibrationRecord::AnyRepair() const {
    return std::any_of(channels.begin(), channels.end(),
                       [](const ChannelSummary& c) { return c.adjustment.action == Action::Repair; });
}

// The lower middle: 3 or 4 points give index 1, 5 give 2; zero points give 0 instead of wrapping.
std::size_t AdjustmentPoint(std::size_t pointCount) { return pointCount ? (pointCount - 1) / 2 : 0; }

bool AsLeftAt(const PointSettings& settings, std::size_t index, std::size_t pointCount) {
    return settings.asLeftEveryPoint || index == AdjustmentPoint(pointCount);
}

void Plan(CalibrationRecord& record, const std::array<std::int16_t, 4>& currentOffsetsTenths) {
    const AdjustRule rule{record.settings.toleranceTenths, record.settings.limitTenths};
    for (std::size_t ch = 0; ch < record.channels.size(); ++ch) {
        ChannelSummary& c = record.channels[ch];
        // A channel is chosen when any point's as-found visit had a reference for it. A chosen
        // channel gives Adjust one entry per point, none where there was no stable reading; an
        // unchosen one gives an empty list.
        c.chosen = std::any_of(record.points.begin(), record.points.end(),
                               [ch](const Point& p) { return p.channels[ch].asFound.referenceTenths.has_value(); });
        std::vector<std::optional<double>> errors;
        if (c.chosen)
            for (const Point& p : record.points) errors.push_back(p.channels[ch].asFound.ErrorTenths());
        c.adjustment = Adjust(errors, currentOffsetsTenths[ch], rule);
    }
}

void Judge(CalibrationRecord& record) {
    const PointSettings& s = record.settings;
    const double toleranceC = s.toleranceTenths / 10.0;
    for (std::size_t ch = 0; ch < record.channels.size(); ++ch) {
        ChannelSummary& c = record.channels[ch];
        // The as-found verdict starts at chosen, so an unchosen channel never conforms, and one
        // failing point clears it; it does not enter the conclusion below.
        c.foundConforms = c.chosen;
        bool leftConforms = c.chosen;
        bool anyLeft = false;
        for (Point& p : record.points) {
            PointChannel& pc = p.channels[ch];
            pc.foundBudget = MakeBudget(s.budget, pc.asFound.stdDevTenths, pc.asFound.samples);
            const auto found = pc.asFound.ErrorTenths();
            pc.foundConforms = found && Conforms(*found / 10.0, pc.foundBudget.expandedC, toleranceC, s.budget.rule);
            c.foundConforms = c.foundConforms && pc.foundConforms;
            // Points without an as-left visit add nothing to the left verdict; anyLeft requires at
            // least one that did.
            if (!p.asLeftTaken) continue;
            pc.leftBudget = MakeBudget(s.budget, pc.asLeft.stdDevTenths, pc.asLeft.samples);
            const auto left = pc.asLeft.ErrorTenths();
            pc.leftConforms = left && Conforms(*left / 10.0, pc.leftBudget.expandedC, toleranceC, s.budget.rule);
            leftConforms = leftConforms && pc.leftConforms;
            anyLeft = true;
        }
        if (!c.chosen) {
            c.conclusion = Conclusion::LeftOut;
            continue;
        }
        const Adjustment& a = c.adjustment;
        // Adjust passes only when the offset read back equals the planned one; every action other
        // than these two fails the channel.
        const bool trimmedRight =
            a.action == Action::NoAdjustment ||
            (a.action == Action::Adjust && c.offsetAfterTenths && *c.offsetAfterTenths == a.newOffsetTenths);
        c.conclusion = trimmedRight && anyLeft && leftConforms ? Conclusion::Pass : Conclusion::Fail;
    }
}

void ApplyDrift(CalibrationRecord& record, const std::optional<EarlierAsLeft>& earlier) {
    record.earlier = earlier.has_value();
    for (Point& p : record.points) {
        // Without earlier data the default iterator is never compared, because the !earlier test
        // below comes first.
        const auto before = earlier ? earlier->find(p.nominalTenths) : EarlierAsLeft::const_iterator();
        for (std::size_t ch = 0; ch < p.channels.size(); ++ch) {
            PointChannel& pc = p.channels[ch];
            // Cleared first so a rerun drops drift from an earlier call; an as-found error of 1.5
            // tenths against an earlier 0.5 gives a drift of 1.0.
            pc.driftTenths.reset();
            const auto found = pc.asFound.ErrorTenths();
            if (!earlier || before == earlier->end() || !found || !before->second[ch]) continue;
            pc.driftTenths = *found - *before->second[ch];
        }
    }
}

}  // namespace calib
