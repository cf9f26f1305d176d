/*
 * Decides one channel's trim from its as-found errors by checks in a fixed order: no points, then
 * a missing reading, then a spread beyond the tolerance, then errors all within the limit, then a
 * proposal beyond the register. Only a channel that passes every check gets Adjust. ActionText
 * turns each outcome into the interface's words.
 */
#include "Adjustment.h"

#include "protocol/RegisterMap.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace calib {
namespace {

// Means of tenths are exact to far below this; their differences may not be.
constexpr double kSlack = 1e-9;

}  // namespace

Adjustment Adjust(const std::vector<std::optional<double>>& errorsTenths, std::int16_t currentOffsetTenths,
                  const AdjustRule& rule) {
    Adjustment a;
    a.currentOffsetTenths = currentOffsetTenths;
    a.newOffsetTenths = currentOffsetTenths;
    a.proposedTenths = currentOffsetTenths;
    // A channel left out keeps the default LeftOut, and its offset stays untouched.
    if (errorsTenths.empty()) return a;
    // One point without a reading makes the whole channel unjudgeable, and spread and largest stay
    // 0.
    if (std::any_of(errorsTenths.begin(), errorsTenths.end(), [](const auto& e) { return !e.has_value(); })) {
        a.action = Action::InError;
        return a;
    }
    const auto [low, high] = std::minmax_element(errorsTenths.begin(), errorsTenths.end(),
                                                 [](const auto& x, const auto& y) { return *x < *y; });
    a.spreadTenths = **high - **low;
    a.largestTenths = std::max(std::abs(**low), std::abs(**high));
    // The centre of the errors: moving every reading by it leaves half the
    // spread on either side, the least largest error an offset can give.
    // With one point that is today's single-point trim.
    a.proposedTenths = static_cast<int>(kv27::RoundHalfEven(currentOffsetTenths - (**low + **high) / 2.0));
    // This comes before the limit check, so a channel whose errors tilt is marked for repair even
    // when they are all small, and its proposal is still kept for display.
    if (a.spreadTenths > rule.toleranceTenths + kSlack) {
        a.action = Action::Repair;
        return a;
    }
    if (a.largestTenths <= rule.limitTenths + kSlack) {
        a.action = Action::NoAdjustment;
        // Reset so that a channel left alone shows no shift.
        a.proposedTenths = currentOffsetTenths;
        return a;
    }
    if (a.proposedTenths < kMinOffsetTenths || a.proposedTenths > kMaxOffsetTenths) {
        a.action = Action::OutOfRange;
        return a;
    }
    a.action = Action::Adjust;
    a.newOffsetTenths = static_cast<std::int16_t>(a.proposedTenths);
    return a;
}

double DefaultLimitTenths(int toleranceTenths) { return toleranceTenths / 2.0; }

QString ActionText(Action action) {
    switch (action) {
        case Action::LeftOut: return QCoreApplication::translate("calib::Adjustment", "未参与校准");
        case Action::InError: return QCoreApplication::translate("calib::Adjustment", "通道错误或无应答, 不能校准");
        case Action::NoAdjustment: return QCoreApplication::translate("calib::Adjustment", "无需调整");
        case Action::Adjust: return QCoreApplication::translate("calib::Adjustment", "已调整偏移");
        case Action::Repair:
            return QCoreApplication::translate("calib::Adjustment",
                                               "需要修理: 各点误差之差超过允差 (增益或线性), 偏移不能修正");
        case Action::OutOfRange:
            return QCoreApplication::translate("calib::Adjustment",
                                               "所需偏移超出 -12.8 到 12.7 °C: 传感器偏差过大, 应检查传感器而不是修正");
    }
    return {};
}

}  // namespace calib
