/*
 * Exercises the calibration arithmetic: Adjust turning per-point errors in tenths into an action
 * and offset, the uncertainty budget and decision rules, the scatter from Stability, and the
 * record-level steps. The record tests keep one order. ThreePoints fills as-found readings, and
 * Plan picks each channel's adjustment from them and the current offsets. The test then sets each
 * read-back offset and the as-left readings, and Judge sets per-point conformity and per-channel
 * conclusions. ApplyDrift compares as-found errors with an earlier as-left map, and ParsePoints
 * turns typed °C values into tenths.
 */
#include "calib/Adjustment.h"
#include "calib/Budget.h"
#include "calib/Points.h"
#include "calib/Stability.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace calib;

namespace {

// Marks a point whose reading never settled; such a point makes the channel InError.
constexpr std::optional<double> kNoReading = std::nullopt;

// Tolerance ±0.2 °C, the adjustment limit at its default, half of it.
TEST(CalibAdjustment, Table) {
    struct Case {
        const char* what;
        std::vector<std::optional<double>> errors;  // tenths, one per point
        std::int16_t current;
        Action action;
        int proposed;
        std::int16_t written;
    };
    // Without an adjustment the proposal equals the current offset. Otherwise it is the current
    // offset minus the errors' centre, rounded half to even: current -3 and error 1.5 give -4.5,
    // so -4, and errors 3, 4, 5 centre on 4 and give -4. Errors spreading more than the 2-tenth
    // tolerance, as 0, 2.5, 5 do, make a Repair whose offset is not written.
    const Case cases[] = {
        {"one point, noise only: left as it is", {0.5}, 0, Action::NoAdjustment, 0, 0},
        {"one point at the limit", {-1.0}, 3, Action::NoAdjustment, 3, 3},
        {"one point beyond the limit: the single-point trim", {7.0}, 0, Action::Adjust, -7, -7},
        {"one point, on top of an offset", {1.5}, -3, Action::Adjust, -4, -4},
        {"one point, ties to even", {2.5}, 0, Action::Adjust, -2, -2},
        {"three points, all within the limit", {0.5, -0.5, 0.8}, 2, Action::NoAdjustment, 2, 2},
        {"three points, an even shift", {3.0, 3.0, 3.0}, 0, Action::Adjust, -3, -3},
        {"three points: the centre of the errors", {3.0, 4.0, 5.0}, 0, Action::Adjust, -4, -4},
        {"three points, spread exactly the tolerance", {-1.0, 0.0, 1.0 + 0.0}, 0, Action::NoAdjustment, 0, 0},
        {"gain error beyond the tolerance: repair", {0.0, 2.5, 5.0}, 1, Action::Repair, -2, 1},
        {"small gain error, yet a shift", {2.0, 3.0, 4.0}, 0, Action::Adjust, -3, -3},
        {"negative gain beyond the tolerance", {4.0, 0.0, -4.0}, 0, Action::Repair, 0, 0},
        {"a point without a stable reading", {3.0, kNoReading, 4.0}, 2, Action::InError, 2, 2},
        {"left out", {}, 5, Action::LeftOut, 5, 5},
        {"beyond the register", {130.0}, 0, Action::OutOfRange, -130, 0},
    };
    // Tolerance 2 tenths; DefaultLimitTenths gives half of it, 1.0, so errors up to 1 tenth either
    // way, inclusive, leave the offset alone.
    const AdjustRule rule{2, DefaultLimitTenths(2)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Adjustment a = Adjust(c.errors, c.current, rule);
        EXPECT_EQ(a.action, c.action);
        EXPECT_EQ(a.proposedTenths, c.proposed);
        EXPECT_EQ(a.newOffsetTenths, c.written);
        // Writes holds only for an Adjust whose new offset differs from the current one; Repair
        // and OutOfRange propose an offset but do not write here.
        EXPECT_EQ(a.Writes(), c.action == Action::Adjust && c.written != c.current);
        EXPECT_FALSE(ActionText(a.action).isEmpty());
    }
}

TEST(CalibAdjustment, LimitIsASetting) {
    // A tighter limit trims what the default leaves alone.
    EXPECT_EQ(Adjust({0.5}, 0, {2, 0.0}).action, Action::Adjust);
    EXPECT_EQ(Adjust({0.5}, 0, {2, 0.0}).proposedTenths, 0);  // ties to even: nothing written
    // 0.8 exceeds the 0.5 limit, and -0.8 rounds to -1.
    EXPECT_EQ(Adjust({0.8}, 0, {2, 0.5}).newOffsetTenths, -1);
    EXPECT_DOUBLE_EQ(DefaultLimitTenths(3), 1.5);
}

// Hand calculation, reference U = 0.05 °C (k = 2), 30 readings with s = 0.05 °C:
//   reference   0.05 / 2                  = 0.025000 °C
//   resolution  0.1 / (2 √3) = 0.1 / 3.4641 = 0.028868 °C
//   type A      0.05 / √30 = 0.05 / 5.4772  = 0.009129 °C
//   combined    √(0.000625 + 0.00083333 + 0.00008333) = √0.00154167 = 0.039264 °C
//   expanded    2 × 0.039264                = 0.078528 °C
TEST(CalibBudget, HandCalculation) {
    // The scatter is passed in tenths: 0.5 tenths is the 0.05 °C of the hand calculation, and 30
    // is the reading count.
    const Budget b = MakeBudget({0.05, DecisionRule::Simple}, 0.5, 30);
    EXPECT_NEAR(b.referenceC, 0.025000, 1e-6);
    EXPECT_NEAR(b.resolutionC, 0.028868, 1e-6);
    EXPECT_NEAR(b.typeAC, 0.009129, 1e-6);
    EXPECT_NEAR(b.combinedC, 0.039264, 1e-6);
    EXPECT_NEAR(b.expandedC, 0.078528, 1e-6);
    // One reading has no scatter to speak of: no type A part.
    EXPECT_DOUBLE_EQ(MakeBudget({0.05, DecisionRule::Simple}, 0.5, 1).typeAC, 0.0);
}

// Readings 25.0, 25.1, 25.0, 25.1, 25.0: mean 25.04, deviations -0.4 (3×) and
// 0.6 (2×) tenths: s = √((3×0.16 + 2×0.36) / 4) = √0.3 = 0.5477 tenths.
TEST(CalibBudget, StabilityGivesTheScatter) {
    // A 5 s window with a 1-tenth spread limit; the last of five readings at 1 s steps lands at 5
    // s, which fills the window.
    Stability s({5000, 1});
    s.Restart(0);
    const std::int16_t readings[] = {250, 251, 250, 251, 250};
    for (int i = 0; i < 5; ++i) s.Add(static_cast<platform::Tick>(1000 * (i + 1)), readings[i]);
    const StabilityState st = s.State(5000);
    ASSERT_TRUE(st.stable);
    EXPECT_EQ(st.samples, 5);
    EXPECT_NEAR(*st.meanTenths, 250.4, 1e-9);
    EXPECT_NEAR(st.stdDevTenths, std::sqrt(0.3), 1e-9);
}

// Simple accepts any error up to the tolerance inclusive. Guarded needs the error's size plus U to
// stay within it, so 0.15 + 0.0785 fails while exactly 0.2 − U passes.
TEST(CalibDecision, GuardedAgainstSimpleNearTheLimit) {
    struct Case {
        const char* what;
        double errorC;
        bool simple;
        bool guarded;
    };
    const double u = 0.078528;  // the hand calculation's U
    const Case cases[] = {
        {"well inside", 0.10, true, true},
        {"inside, but not by U", 0.15, true, false},
        {"exactly at the tolerance", -0.20, true, false},
        {"just the guard band", 0.2 - u, true, true},
        {"outside", 0.25, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Conforms(c.errorC, u, 0.2, DecisionRule::Simple), c.simple);
        EXPECT_EQ(Conforms(c.errorC, u, 0.2, DecisionRule::Guarded), c.guarded);
    }
}

// Every reading here carries the 0.5 and 30 of the hand calculation, so U comes to 0.0785 °C in
// the judging tests below.
Reading At(std::int16_t reference, double mean) { return {reference, mean, 0.5, 30}; }

// Three points; channel 1 reads 0.4 high everywhere, channel 2 has a gain
// error (+0.5 % of the reading), channel 3 is right, channel 4 left out.
CalibrationRecord ThreePoints(DecisionRule rule) {
    CalibrationRecord r;
    r.settings.toleranceTenths = 2;
    r.settings.limitTenths = 1;
    r.settings.budget.rule = rule;
    for (const std::int16_t t : {0, 500, 1000}) {
        Point p;
        p.nominalTenths = t;
        p.channels[0].asFound = At(t, t + 4.0);
        p.channels[1].asFound = At(t, t * 1.005);
        p.channels[2].asFound = At(t, t + 0.5);
        r.points.push_back(p);
    }
    return r;
}

// As-left readings at every point: channel 1 as if its -4 trim removed the error, channel 2 with
// its gain unchanged, and channel 3 with the given error in tenths.
void LeaveAsLeft(CalibrationRecord& r, double channel3Error) {
    for (Point& p : r.points) {
        p.asLeftTaken = true;
        const std::int16_t t = p.nominalTenths;
        p.channels[0].asLeft = At(t, t + 0.0);
        p.channels[1].asLeft = At(t, t * 1.005);
        p.channels[2].asLeft = At(t, t + channel3Error);
    }
}

TEST(CalibPoints, ThreePointsWithAGainError) {
    CalibrationRecord r = ThreePoints(DecisionRule::Simple);
    // The second argument gives each channel's current offset, all zero here.
    Plan(r, {0, 0, 0, 0});
    EXPECT_EQ(r.channels[0].adjustment.action, Action::Adjust);
    EXPECT_EQ(r.channels[0].adjustment.newOffsetTenths, -4);
    EXPECT_EQ(r.channels[1].adjustment.action, Action::Repair);
    EXPECT_EQ(r.channels[1].adjustment.newOffsetTenths, 0);
    EXPECT_EQ(r.channels[2].adjustment.action, Action::NoAdjustment);
    EXPECT_EQ(r.channels[3].adjustment.action, Action::LeftOut);
    EXPECT_TRUE(r.AnyRepair());

    // Plan only proposes; these stand for the offsets read back after writing, which Judge checks
    // against the plan.
    r.channels[0].offsetAfterTenths = -4;
    r.channels[1].offsetAfterTenths = 0;
    r.channels[2].offsetAfterTenths = 0;
    LeaveAsLeft(r, 1.5);
    Judge(r);
    // The as-found 0.4 °C is over the 0.2 °C tolerance, yet the trimmed as-left conforms, so the
    // channel passes.
    EXPECT_FALSE(r.channels[0].foundConforms);
    EXPECT_EQ(r.channels[0].conclusion, Conclusion::Pass);
    EXPECT_EQ(r.channels[1].conclusion, Conclusion::Fail);  // repair: never a pass, whatever its as left
    EXPECT_TRUE(r.channels[2].foundConforms);
    EXPECT_EQ(r.channels[2].conclusion, Conclusion::Pass);
    EXPECT_EQ(r.channels[3].conclusion, Conclusion::LeftOut);
    EXPECT_FALSE(r.Passed());
}

TEST(CalibPoints, GuardedRuleFailsWhatSimpleAccepts) {
    // The same 0.15 °C as-left error passes under Simple but fails under Guarded once U is added
    // to it.
    for (const auto& [rule, pass] : {std::pair{DecisionRule::Simple, true}, std::pair{DecisionRule::Guarded, false}}) {
        SCOPED_TRACE(RuleName(rule).toStdString());
        CalibrationRecord r = ThreePoints(rule);
        Plan(r, {0, 0, 0, 0});
        LeaveAsLeft(r, 1.5);  // 0.15 °C, U 0.0785 °C
        Judge(r);
        EXPECT_EQ(r.channels[2].conclusion == Conclusion::Pass, pass);
        // Point 1 is the middle point, 50 °C.
        EXPECT_EQ(r.points[1].channels[2].leftConforms, pass);
    }
}

TEST(CalibPoints, AFailedReadBackFailsTheChannel) {
    CalibrationRecord r = ThreePoints(DecisionRule::Simple);
    Plan(r, {0, 0, 0, 0});
    r.channels[0].offsetAfterTenths = 0;  // the module kept its old offset
    LeaveAsLeft(r, 0.0);
    Judge(r);
    // The as-left error is zero, but the read-back offset of 0 differs from the planned -4, and
    // that alone fails the channel.
    EXPECT_EQ(r.channels[0].conclusion, Conclusion::Fail);
}

TEST(CalibPoints, AsLeftOnlyAtTheAdjustmentPoint) {
    // Tolerance 2, limit 1, the default budget and false for the last flag: with it, as-left
    // readings are due only at the adjustment point, whereas the default settings also want one at
    // point 2 of 3.
    const PointSettings one{2, 1, {}, false};
    // The adjustment point is the lower middle index, (n − 1) / 2: index 1 of 3, 0 of 1, 1 of 4.
    EXPECT_EQ(AdjustmentPoint(3), 1u);
    EXPECT_EQ(AdjustmentPoint(1), 0u);
    EXPECT_EQ(AdjustmentPoint(4), 1u);
    EXPECT_FALSE(AsLeftAt(one, 0, 3));
    EXPECT_TRUE(AsLeftAt(one, 1, 3));
    EXPECT_TRUE(AsLeftAt(PointSettings{}, 2, 3));

    CalibrationRecord r = ThreePoints(DecisionRule::Simple);
    r.settings = one;
    Plan(r, {0, 0, 0, 0});
    r.channels[0].offsetAfterTenths = -4;
    LeaveAsLeft(r, 0.0);
    r.points[0].asLeftTaken = false;
    r.points[2].asLeftTaken = false;
    r.points[0].channels[0].asLeft = At(0, 9.0);  // not taken: not judged
    Judge(r);
    // Only point 1 is judged for the as-left, where channel 1's error is zero after the -4 trim.
    EXPECT_EQ(r.channels[0].conclusion, Conclusion::Pass);
}

TEST(CalibPoints, DriftFromTheLastAsLeft) {
    CalibrationRecord r = ThreePoints(DecisionRule::Simple);
    // Without an earlier record nothing is flagged and no drift is set.
    ApplyDrift(r, std::nullopt);
    EXPECT_FALSE(r.earlier);
    EXPECT_FALSE(r.points[0].channels[0].driftTenths);

    // Last time: channel 1 left 0.1 high at 0 and 100 °C; 50 °C not visited.
    EarlierAsLeft before;
    // Keyed by nominal tenths, with one optional earlier as-left error per channel. Drift is the
    // present as-found error minus that value, and stays empty where either side is missing.
    before[0] = {1.0, std::nullopt, 0.0, std::nullopt};
    before[1000] = {1.0, 2.0, -0.5, std::nullopt};
    ApplyDrift(r, before);
    EXPECT_TRUE(r.earlier);
    EXPECT_NEAR(*r.points[0].channels[0].driftTenths, 3.0, 1e-9);  // 4.0 - 1.0
    EXPECT_FALSE(r.points[1].channels[0].driftTenths);             // no earlier result at 50 °C
    EXPECT_NEAR(*r.points[2].channels[1].driftTenths, 3.0, 1e-9);  // 5.0 - 2.0
    EXPECT_NEAR(*r.points[2].channels[2].driftTenths, 1.0, 1e-9);  // 0.5 - (-0.5)
    EXPECT_FALSE(r.points[0].channels[1].driftTenths);             // none for that channel then
    EXPECT_FALSE(r.points[0].channels[3].driftTenths);             // left out now
}

TEST(CalibPoints, ParsePoints) {
    struct Case {
        const char* text;
        std::vector<std::int16_t> points;  // empty: refused
    };
    // Values in °C become tenths, and up to seven points are accepted. An eighth point, 0,50,0, an
    // empty field, empty text, a value finer than a tenth or a non-number is refused with a reason
    // in why.
    const Case cases[] = {
        {"0,50,100", {0, 500, 1000}},
        {"25", {250}},
        {"-20.5, 0 ,37.5", {-205, 0, 375}},
        {"0,10,20,30,40,50,60", {0, 100, 200, 300, 400, 500, 600}},
        {"0,10,20,30,40,50,60,70", {}},  // eight
        {"0,50,0", {}},
        {"0,,100", {}},
        {"", {}},
        {"0.05", {}},
        {"abc", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QString why;
        const auto points = ParsePoints(c.text, why);
        EXPECT_EQ(points.has_value(), !c.points.empty());
        if (points)
            EXPECT_EQ(*points, c.points);
        else
            EXPECT_FALSE(why.isEmpty());
    }
}

}  // namespace
