/*
 * Checks Adjust as a single-point trim. Each case's error is its mean minus its reference in
 * tenths, run with a 2-tenth tolerance and a zero limit. The action, the current, proposed and
 * written offsets and Writes are all compared. A second table shows the adjustment limit holding
 * the offset for small errors.
 */
#include "calib/Adjustment.h"

#include <gtest/gtest.h>

using namespace calib;

namespace {

// The single-point trim: the adjustment at one point, its error the mean
// minus the reference, with no adjustment limit.
TEST(CalibOnePoint, Table) {
    struct Case {
        const char* what;
        std::optional<std::int16_t> reference;
        std::optional<double> mean;
        std::int16_t current;
        Action action;
        int proposed;
        std::int16_t written;
    };
    // The proposal is the current offset minus the error, rounded half to even: 0 − 7.5 gives -8,
    // and 12 − (50 − 250) gives 212. The register holds -128 to 127 tenths; a proposal outside it
    // is OutOfRange and keeps the current offset, as 4 + 124 = 128 shows.
    const Case cases[] = {
        {"reads high", 250, 257.0, 0, Action::Adjust, -7, -7},
        {"reads low", 250, 243.0, 0, Action::Adjust, 7, 7},
        {"on top of an offset", 250, 257.0, -3, Action::Adjust, -10, -10},
        {"already right", 250, 250.0, 5, Action::NoAdjustment, 5, 5},
        {"negative temperatures", -200, -193.4, 0, Action::Adjust, -7, -7},
        {"rounds to the nearest", 250, 257.6, 0, Action::Adjust, -8, -8},
        {"ties to even, down", 250, 257.5, 0, Action::Adjust, -8, -8},
        {"ties to even, up", 250, 256.5, 0, Action::Adjust, -6, -6},
        {"ties to even, positive", 250, 243.5, 0, Action::Adjust, 6, 6},
        {"the lowest offset", 0, 128.0, 0, Action::Adjust, -128, -128},
        {"the highest offset", 0, -127.0, 0, Action::Adjust, 127, 127},
        {"one tenth too low", 0, 129.0, 0, Action::OutOfRange, -129, 0},
        {"one tenth too high", 0, -124.0, 4, Action::OutOfRange, 128, 4},
        {"far off", 250, 50.0, 12, Action::OutOfRange, 212, 12},
        {"left out", std::nullopt, 257.0, 3, Action::LeftOut, 3, 3},
        {"in error", 250, std::nullopt, 3, Action::InError, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::optional<double>> errors;
        // No reference gives an empty error list and so LeftOut, while a reference without a mean
        // gives one missing error and so InError; both keep the current offset.
        if (c.reference) errors.push_back(c.mean ? std::optional<double>(*c.mean - *c.reference) : std::nullopt);
        const Adjustment a = Adjust(errors, c.current, {2, 0.0});
        EXPECT_EQ(a.action, c.action);
        EXPECT_EQ(a.currentOffsetTenths, c.current);
        EXPECT_EQ(a.proposedTenths, c.proposed);
        EXPECT_EQ(a.newOffsetTenths, c.written);
        EXPECT_EQ(a.Writes(), c.action == Action::Adjust && c.written != c.current);
    }
    // The out-of-range text names the lowest offset, -12.8 °C.
    EXPECT_TRUE(ActionText(Action::OutOfRange).contains(QStringLiteral("-12.8")));
}

// A channel 0.05 °C off under noise keeps its offset within the adjustment
// limit, rather than being trimmed by a tenth and left 0.05 off the other way.
TEST(CalibOnePoint, WithinTheAdjustmentLimitKeepsTheOffset) {
    struct Case {
        double error;
        double limit;
        int proposed;
    };
    // With a current offset of 3, errors within the 1-tenth limit, inclusive, keep it. An error of
    // 1.5 gives 3 − 1.5 = 1.5, rounded to even 2, and a zero limit lets 0.5 through, giving 2.5
    // and so 2.
    const Case cases[] = {{0.5, 1.0, 3}, {1.0, 1.0, 3}, {-1.0, 1.0, 3}, {1.5, 1.0, 2}, {0.5, 0.0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.error << " limit " << c.limit);
        const Adjustment a = Adjust({c.error}, 3, {2, c.limit});
        EXPECT_EQ(a.proposedTenths, c.proposed);
        EXPECT_EQ(a.Writes(), c.proposed != 3);
    }
}

}  // namespace
