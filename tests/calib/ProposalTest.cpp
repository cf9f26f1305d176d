#include "calib/Proposal.h"

#include <gtest/gtest.h>

using namespace calib;

namespace {

TEST(CalibProposal, Table) {
    struct Case {
        const char* what;
        std::optional<std::int16_t> reference;
        std::optional<double> mean;
        std::int16_t current;
        Verdict verdict;
        double error;
        int proposed;
        std::int16_t written;
    };
    const Case cases[] = {
        {"reads high", 250, 257.0, 0, Verdict::Proposed, 7, -7, -7},
        {"reads low", 250, 243.0, 0, Verdict::Proposed, -7, 7, 7},
        {"on top of an offset", 250, 257.0, -3, Verdict::Proposed, 7, -10, -10},
        {"already right", 250, 250.0, 5, Verdict::Proposed, 0, 5, 5},
        {"negative temperatures", -200, -193.4, 0, Verdict::Proposed, 6.6, -7, -7},
        {"rounds to the nearest", 250, 257.6, 0, Verdict::Proposed, 7.6, -8, -8},
        {"ties to even, down", 250, 257.5, 0, Verdict::Proposed, 7.5, -8, -8},
        {"ties to even, up", 250, 256.5, 0, Verdict::Proposed, 6.5, -6, -6},
        {"ties to even, positive", 250, 243.5, 0, Verdict::Proposed, -6.5, 6, 6},
        {"the lowest offset", 0, 128.0, 0, Verdict::Proposed, 128, -128, -128},
        {"the highest offset", 0, -127.0, 0, Verdict::Proposed, -127, 127, 127},
        {"one tenth too low", 0, 129.0, 0, Verdict::OutOfRange, 129, -129, 0},
        {"one tenth too high", 0, -124.0, 4, Verdict::OutOfRange, -124, 128, 4},
        {"far off", 250, 50.0, 12, Verdict::OutOfRange, -200, 212, 12},
        {"left out", std::nullopt, 257.0, 3, Verdict::LeftOut, 0, 0, 3},
        {"in error", 250, std::nullopt, 3, Verdict::InError, 0, 0, 3},
        {"left out and in error", std::nullopt, std::nullopt, 3, Verdict::LeftOut, 0, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ChannelProposal p = Propose({c.reference, c.mean, c.current});
        EXPECT_EQ(p.verdict, c.verdict);
        EXPECT_NEAR(p.errorTenths, c.error, 1e-9);
        EXPECT_EQ(p.currentOffsetTenths, c.current);
        EXPECT_EQ(p.proposedTenths, c.proposed);
        EXPECT_EQ(p.newOffsetTenths, c.written);
        EXPECT_EQ(p.Writes(), c.verdict == Verdict::Proposed && c.written != c.current);
        // Every channel that gets no new offset says why; a proposal needs no reason.
        EXPECT_EQ(VerdictText(p.verdict).isEmpty(), c.verdict == Verdict::Proposed);
    }
    EXPECT_TRUE(VerdictText(Verdict::OutOfRange).contains(QStringLiteral("-12.8")));
}

// A channel 0.05 °C off under noise keeps its offset within the adjustment
// limit, rather than being trimmed by a tenth and left 0.05 off the other way.
TEST(CalibProposal, WithinTheAdjustmentLimitKeepsTheOffset) {
    struct Case {
        double mean;
        double limit;
        int proposed;
    };
    const Case cases[] = {{250.5, 1.0, 3}, {251.0, 1.0, 3}, {249.0, 1.0, 3}, {251.5, 1.0, 2}, {250.5, 0.0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mean << " limit " << c.limit);
        const ChannelProposal p = Propose({250, c.mean, 3, c.limit});
        EXPECT_EQ(p.verdict, Verdict::Proposed);
        EXPECT_EQ(p.proposedTenths, c.proposed);
        EXPECT_EQ(p.Writes(), c.proposed != 3);
    }
}

}  // namespace
