/*
 * Builds, from a CalibrationRecord, the plain-text results in the same layout as the window's: the
 * rule and tolerance, one row per point and chosen channel, one summary line per chosen channel,
 * then the as-found uncertainty budget rows. ResultLine and BudgetLine each join their cells with
 * " | ", matching the header lines that ResultsText writes before them.
 */
#include "ResultsText.h"

#include <QCoreApplication>
#include <QStringList>

namespace calib {
namespace {

// Gives the free functions a tr in the calib::ResultsText context, so their strings are translated
// as a class's would be.
struct Words {
    Q_DECLARE_TR_FUNCTIONS(calib::ResultsText)
};

QString Hundredths(const std::optional<double>& tenths) { return tenths ? MeanDegrees(*tenths) : QStringLiteral("-"); }
// Uncertainties in °C to three decimals, e.g. 0.0456 gives 0.046.
QString U(double c) { return QString::number(c, 'f', 3); }
QString Verdict(bool ok) { return ok ? Words::tr("合格") : Words::tr("不合格"); }

// Missing values become dashes: the reference, all as-left cells when no as-left measurement was
// taken at the point, and the drift, which instead reads 无上次校准 when the record has no earlier
// calibration.
QString ResultLine(const CalibrationRecord& r, const Point& p, std::size_t i) {
    const PointChannel& c = p.channels[i];
    const QString dash = QStringLiteral("-");
    return QStringList{Degrees(p.nominalTenths),
                       QString::number(i + 1),
                       c.asFound.referenceTenths ? Degrees(*c.asFound.referenceTenths) : dash,
                       Hundredths(c.asFound.meanTenths),
                       Hundredths(c.asFound.ErrorTenths()),
                       U(c.foundBudget.expandedC),
                       Verdict(c.foundConforms),
                       p.asLeftTaken ? Hundredths(c.asLeft.meanTenths) : dash,
                       p.asLeftTaken ? Hundredths(c.asLeft.ErrorTenths()) : dash,
                       p.asLeftTaken ? U(c.leftBudget.expandedC) : dash,
                       p.asLeftTaken ? Verdict(c.leftConforms) : dash,
                       c.driftTenths ? Hundredths(c.driftTenths) : (r.earlier ? dash : Words::tr("无上次校准"))}
        .join(QStringLiteral(" | "));
}

QString BudgetLine(const Point& p, std::size_t i) {
    const Budget& b = p.channels[i].foundBudget;
    return QStringList{Degrees(p.nominalTenths), QString::number(i + 1), U(b.referenceC), U(b.resolutionC), U(b.typeAC),
                       U(b.combinedC),           U(b.expandedC)}
        .join(QStringLiteral(" | "));
}

}  // namespace

QString ResultsText(const CalibrationRecord& r) {
    QStringList text;
    text << Words::tr("判定规则: %1, 允差 ± %2 °C")
                .arg(RuleText(r.settings.budget.rule), Degrees(r.settings.toleranceTenths));
    text << Words::tr("点 °C | 通道 | 参考 | 校准前 | 误差 | U (k=2) | 判定 | 校准后 | 误差 | U (k=2) | 判定 | 漂移");
    // The filter uses the record-wide chosen flag, so each point lists the same channels, in
    // channel order.
    for (const Point& p : r.points)
        for (std::size_t i = 0; i < p.channels.size(); ++i)
            if (r.channels[i].chosen) text << ResultLine(r, p, i);
    for (std::size_t i = 0; i < r.channels.size(); ++i) {
        const ChannelSummary& c = r.channels[i];
        if (!c.chosen) continue;
        text << Words::tr("通道 %1: %2; 偏移 %3 -> %4 °C; %5")
                    .arg(i + 1)
                    .arg(ActionText(c.adjustment.action), Degrees(c.adjustment.currentOffsetTenths),
                         c.offsetAfterTenths ? Degrees(*c.offsetAfterTenths) : QStringLiteral("-"),
                         ConclusionText(c.conclusion));
    }
    text << Words::tr("不确定度评定 (°C): 点 | 通道 | 参考 | 分辨力 | A 类 | 合成 | 扩展 (k = 2)");
    for (const Point& p : r.points)
        for (std::size_t i = 0; i < p.channels.size(); ++i)
            if (r.channels[i].chosen) text << BudgetLine(p, i);
    return text.join(QLatin1Char('\n'));
}

}  // namespace calib
