#include "Settling.h"

#include "Record.h"

#include <QCoreApplication>

namespace calib {
namespace {

// Spreads carry two decimals, as the means beside them do.
QString Spread(int tenths) { return MeanDegrees(tenths); }

}  // namespace

QString SpreadAgainstLimit(const StabilityState& state, const StabilitySettings& settings) {
    if (!state.spreadTenths) return {};
    const bool over = *state.spreadTenths > settings.spreadTenths;
    return QStringLiteral("%1 %2 %3")
        .arg(Spread(*state.spreadTenths), over ? QStringLiteral(">") : QStringLiteral("≤"),
             Spread(settings.spreadTenths));
}

bool Stuck(const StabilityState& state, const StabilitySettings& settings) {
    return !state.stable && state.unsettledMs >= kStuckWindows * settings.windowMs;
}

QString StuckText(int channel, const StabilityState& state, const StabilitySettings& settings) {
    const int windows = state.unsettledMs / settings.windowMs;
    const int seconds = settings.windowMs / 1000;
    // A spread is max - min over the window: a longer window can only widen
    // it, so the advice is a larger limit or a steadier temperature.
    if (state.worstSpreadTenths && *state.worstSpreadTenths > settings.spreadTenths)
        return QCoreApplication::translate(
                   "calib::Settling",
                   "通道%1 已等待 %2 个稳定窗口 (每个 %3 秒) 仍未稳定: 波动达到 %4 °C, 超过最大波动 %5 °C. "
                   "请加大最大波动 (至少 %4 °C), 或等待温度更稳定")
            .arg(channel + 1)
            .arg(windows)
            .arg(seconds)
            .arg(Spread(*state.worstSpreadTenths), Spread(settings.spreadTenths));
    // Error marks, polls unanswered, or nothing heard for a whole window.
    if (state.failedMeanwhile || !state.spreadTenths)
        return QCoreApplication::translate(
                   "calib::Settling",
                   "通道%1 已等待 %2 个稳定窗口 (每个 %3 秒) 仍未稳定: 读数有错误标记或无应答. 请检查传感器和线路")
            .arg(channel + 1)
            .arg(windows)
            .arg(seconds);
    return QCoreApplication::translate("calib::Settling",
                                       "通道%1 已等待 %2 个稳定窗口 (每个 %3 秒) 仍未稳定: 波动在最大波动 %4 °C 上下. "
                                       "请加大最大波动, 或等待温度更稳定")
        .arg(channel + 1)
        .arg(windows)
        .arg(seconds)
        .arg(Spread(settings.spreadTenths));
}

}  // namespace calib
