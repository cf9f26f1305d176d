/*
 * Combines the reference's certificate, the module's resolution and the scatter of the readings
 * into a standard and an expanded uncertainty. It then judges an error against the tolerance under
 * the chosen rule, and names that rule for people and for files.
 */
#include "Budget.h"

#include <QCoreApplication>

#include <cmath>

namespace calib {
namespace {

// A result exactly at the limit passes: its digits are exact, its arithmetic not.
constexpr double kSlack = 1e-9;

}  // namespace

// Example: a reference U of 0.05 gives 0.025, resolution gives 0.0289, and s = 2 tenths over 16
// samples gives 0.05. These combine to 0.0629 and expand to 0.126 °C.
Budget MakeBudget(const BudgetSettings& settings, double stdDevTenths, int samples) {
    Budget b;
    b.referenceC = settings.referenceExpandedC / kCoverage;
    b.resolutionC = kResolutionC / (2 * std::sqrt(3.0));
    b.typeAC = samples > 1 ? stdDevTenths / 10.0 / std::sqrt(static_cast<double>(samples)) : 0.0;
    b.combinedC = std::sqrt(b.referenceC * b.referenceC + b.resolutionC * b.resolutionC + b.typeAC * b.typeAC);
    b.expandedC = kCoverage * b.combinedC;
    return b;
}

// Error 0.4, U 0.13, tolerance 0.5 °C: this passes the simple rule but fails the guarded one,
// because 0.53 is over 0.5.
bool Conforms(double errorC, double expandedC, double toleranceC, DecisionRule rule) {
    const double guard = rule == DecisionRule::Guarded ? expandedC : 0.0;
    return std::abs(errorC) + guard <= toleranceC + kSlack;
}

QString RuleText(DecisionRule rule) {
    return rule == DecisionRule::Guarded ? QCoreApplication::translate("calib::Budget", "保护带接受: |误差| + U ≤ 允差")
                                         : QCoreApplication::translate("calib::Budget", "简单接受: |误差| ≤ 允差");
}

QString RuleName(DecisionRule rule) {
    return rule == DecisionRule::Guarded ? QStringLiteral("guarded") : QStringLiteral("simple");
}

}  // namespace calib
