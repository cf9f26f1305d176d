#pragma once

// The uncertainty of one result (a channel at one point), from three parts:
// the reference thermometer's own (its certificate states it expanded, k = 2),
// the module's resolution (0.1 °C, a rectangular distribution of width one
// digit) and the scatter of the readings the mean was taken from (type A:
// their standard deviation over the square root of their count). Combined as
// a root sum of squares and expanded with k = 2. Degrees Celsius throughout.

#include <QString>

namespace calib {

enum class DecisionRule {
    Simple,   // |error| <= tolerance
    Guarded,  // |error| + U <= tolerance: a pass is a pass whatever the uncertainty
};

inline constexpr double kCoverage = 2.0;
inline constexpr double kResolutionC = 0.1;

struct BudgetSettings {
    static constexpr double kDefaultReferenceC = 0.05;
    double referenceExpandedC = kDefaultReferenceC;  // U of the reference, k = 2, from its certificate
    DecisionRule rule = DecisionRule::Simple;
};

struct Budget {
    double referenceC = 0;   // standard uncertainty: U_ref / 2
    double resolutionC = 0;  // 0.1 / (2 √3)
    double typeAC = 0;       // s / √n
    double combinedC = 0;
    double expandedC = 0;  // k = 2
};

// `stdDevTenths` and `samples` as the stability window found them.
Budget MakeBudget(const BudgetSettings& settings, double stdDevTenths, int samples);

// Whether an error conforms under the rule.
bool Conforms(double errorC, double expandedC, double toleranceC, DecisionRule rule);

// The rule in words, for the certificate and the window.
QString RuleText(DecisionRule rule);
// The rule's fixed name in files and settings: "simple", "guarded".
QString RuleName(DecisionRule rule);

}  // namespace calib
