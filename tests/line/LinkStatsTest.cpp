// The link statistics: counters per station over a scripted mix, turnaround
// percentiles by nearest rank, the total, reset, and memory that grows with the
// range of turnarounds rather than with their number.
#include "line/LinkStats.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using line::LinkEvent;
using line::LinkStats;
using line::StationRow;
using line::TurnaroundSummary;

struct Step {
    std::uint8_t station;
    LinkEvent event;
};

// What one scripted exchange left behind, as the line layer would report it.
// clang-format off
constexpr Step kMix[] = {
    {1, LinkEvent::Sent},   {1, LinkEvent::Answered},                               // answered
    {2, LinkEvent::Sent},   {2, LinkEvent::NoAnswer},                               // timed out
    {1, LinkEvent::Sent},   {1, LinkEvent::BadCrc},                                 // garbled, nothing better
    {1, LinkEvent::Sent},   {1, LinkEvent::Exception},                              // refused
    {2, LinkEvent::Sent},   {2, LinkEvent::NotAnAnswer}, {2, LinkEvent::Answered},  // echo first, then the answer
    {0, LinkEvent::Sent},   {0, LinkEvent::NoAnswer},                               // broadcast: nobody answers
    {0, LinkEvent::Sent},   {0, LinkEvent::NoAnswer},                               // broadcast again
    {247, LinkEvent::Sent}, {247, LinkEvent::Answered},                             // the highest address
    {1, LinkEvent::Sent},   {1, LinkEvent::Answered},                               // answered again
};
// clang-format on

StationRow Expected(std::uint8_t station, std::uint64_t sent, std::uint64_t answered, std::uint64_t noAnswer,
                    std::uint64_t badCrc, std::uint64_t exception, std::uint64_t notAnAnswer) {
    StationRow r;
    r.station = station;
    r.sent = sent;
    r.answered = answered;
    r.noAnswer = noAnswer;
    r.badCrc = badCrc;
    r.exception = exception;
    r.notAnAnswer = notAnAnswer;
    return r;
}

void ExpectCounts(const StationRow& got, const StationRow& want, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(got.station, want.station);
    EXPECT_EQ(got.sent, want.sent);
    EXPECT_EQ(got.answered, want.answered);
    EXPECT_EQ(got.noAnswer, want.noAnswer);
    EXPECT_EQ(got.badCrc, want.badCrc);
    EXPECT_EQ(got.exception, want.exception);
    EXPECT_EQ(got.notAnAnswer, want.notAnAnswer);
    EXPECT_EQ(got.total, want.total);
}

LinkStats Scripted() {
    LinkStats stats;
    for (const Step& s : kMix) stats.Count(s.station, s.event);
    return stats;
}

TEST(LinkStatsCounts, EachStationCountsItsOwnEventsInStationOrder) {
    const LinkStats stats = Scripted();
    // clang-format off
    const std::vector<StationRow> want = {
        //        station sent answered noAnswer badCrc exception notAnAnswer
        Expected(0,       2,   0,       2,       0,     0,        0),
        Expected(1,       4,   2,       0,       1,     1,        0),
        Expected(2,       2,   1,       1,       0,     0,        1),
        Expected(247,     1,   1,       0,       0,     0,        0),
    };
    // clang-format on
    const std::vector<StationRow> rows = stats.Rows();
    ASSERT_EQ(rows.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        ExpectCounts(rows[i], want[i], "station " + std::to_string(want[i].station));
        EXPECT_FALSE(rows[i].turnaround) << "no turnaround was measured";
    }
    EXPECT_FALSE(stats.Empty());
}

TEST(LinkStatsCounts, TheTotalAddsEveryStationAndIsMarkedAsTheTotal) {
    const LinkStats stats = Scripted();
    StationRow want = Expected(0, 9, 4, 3, 1, 1, 1);
    want.total = true;
    ExpectCounts(stats.Total(), want, "total");
    for (const StationRow& r : stats.Rows()) EXPECT_FALSE(r.total) << int{r.station};
}

TEST(LinkStatsCounts, ATurnaroundAloneMakesARowWithZeroCounts) {
    LinkStats stats;
    stats.Turnaround(9, 12);
    ASSERT_EQ(stats.Rows().size(), 1u);
    ExpectCounts(stats.Rows()[0], Expected(9, 0, 0, 0, 0, 0, 0), "station 9");
    ASSERT_TRUE(stats.Rows()[0].turnaround);
    EXPECT_EQ(stats.Rows()[0].turnaround->samples, 1u);
}

TEST(LinkStatsCounts, ResetForgetsEverything) {
    LinkStats stats = Scripted();
    stats.Turnaround(1, 20);
    stats.Reset();
    EXPECT_TRUE(stats.Empty());
    EXPECT_TRUE(stats.Rows().empty());
    StationRow zero = Expected(0, 0, 0, 0, 0, 0, 0);
    zero.total = true;
    ExpectCounts(stats.Total(), zero, "total after reset");
    EXPECT_FALSE(stats.Total().turnaround);
    EXPECT_EQ(stats.HistogramSize(1), 0u);
    // Counting starts again from nothing.
    stats.Count(1, LinkEvent::Sent);
    ExpectCounts(stats.Rows().at(0), Expected(1, 1, 0, 0, 0, 0, 0), "after reset");
}

TEST(LinkStatsCounts, AFreshStatisticsIsEmpty) {
    const LinkStats stats;
    EXPECT_TRUE(stats.Empty());
    EXPECT_TRUE(stats.Rows().empty());
    EXPECT_FALSE(stats.Total().turnaround);
}

// A run of turnarounds: `value` repeated `count` times.
struct Repeat {
    std::uint32_t value;
    std::uint64_t count;
};

struct PercentileCase {
    const char* name;
    std::vector<Repeat> samples;
    TurnaroundSummary want;  // min, median, p95, max, samples
};

constexpr std::uint32_t kBig = std::numeric_limits<std::uint32_t>::max();

// Nearest rank: k = ceil(p * n / 100), the k-th smallest.
const std::vector<PercentileCase> kPercentiles = {
    {"single sample", {{7, 1}}, {7, 7, 7, 7, 1}},
    {"odd count: the middle one", {{3, 1}, {1, 1}, {2, 1}}, {1, 2, 3, 3, 3}},
    {"even count: the lower middle", {{10, 1}, {20, 1}, {30, 1}, {40, 1}}, {10, 20, 40, 40, 4}},
    {"identical values", {{15, 1000}}, {15, 15, 15, 15, 1000}},
    // 20 samples: p95 rank is exactly 19, the last of the 1 ms run.
    {"p95 exactly at a boundary", {{1, 19}, {100, 1}}, {1, 1, 1, 100, 20}},
    // 21 samples: p95 rank is ceil(19.95) = 20, one past the run.
    {"p95 just past a boundary", {{1, 19}, {100, 2}}, {1, 1, 100, 100, 21}},
    // 100 samples: rank 95 is the last 5 ms sample, rank 96 would be the first 9 ms one.
    {"p95 of a hundred", {{5, 95}, {9, 5}}, {5, 5, 5, 9, 100}},
    {"median rank at a boundary", {{2, 50}, {4, 50}}, {2, 2, 4, 4, 100}},
    {"zero milliseconds", {{0, 3}, {1, 1}}, {0, 0, 1, 1, 4}},
    {"large values", {{kBig, 1}, {kBig - 1, 1}, {60000, 1}}, {60000, kBig - 1, kBig, kBig, 3}},
    {"two hundred distinct", {}, {1, 100, 190, 200, 200}},
};

std::vector<PercentileCase> PercentileCases() {
    std::vector<PercentileCase> cases = kPercentiles;
    for (PercentileCase& c : cases)
        if (c.samples.empty())
            for (std::uint32_t ms = 200; ms >= 1; --ms) c.samples.push_back({ms, 1});  // fed in reverse order
    return cases;
}

TEST(LinkStatsTurnaround, PercentilesAreNearestRankAndExact) {
    for (const PercentileCase& c : PercentileCases()) {
        SCOPED_TRACE(c.name);
        LinkStats stats;
        for (const Repeat& r : c.samples)
            for (std::uint64_t i = 0; i < r.count; ++i) stats.Turnaround(3, r.value);
        const std::optional<TurnaroundSummary> got = stats.Rows().at(0).turnaround;
        ASSERT_TRUE(got);
        EXPECT_EQ(got->min, c.want.min);
        EXPECT_EQ(got->median, c.want.median);
        EXPECT_EQ(got->p95, c.want.p95);
        EXPECT_EQ(got->max, c.want.max);
        EXPECT_EQ(got->samples, c.want.samples);
        // One station: the total says the same.
        const std::optional<TurnaroundSummary> total = stats.Total().turnaround;
        ASSERT_TRUE(total);
        EXPECT_EQ(total->median, c.want.median);
        EXPECT_EQ(total->p95, c.want.p95);
    }
}

TEST(LinkStatsTurnaround, TheTotalIsOverAllSamplesNotAnAverageOfStations) {
    LinkStats stats;
    // Station 1: ten fast answers; station 2: one slow one. Averaging the two
    // medians would give 50 ms; over all eleven samples it is 10 ms.
    for (int i = 0; i < 10; ++i) stats.Turnaround(1, 10);
    stats.Turnaround(2, 90);
    const TurnaroundSummary total = stats.Total().turnaround.value();
    EXPECT_EQ(total.samples, 11u);
    EXPECT_EQ(total.min, 10u);
    EXPECT_EQ(total.median, 10u);
    EXPECT_EQ(total.p95, 90u);  // rank ceil(10.45) = 11
    EXPECT_EQ(total.max, 90u);
    EXPECT_EQ(stats.Rows().at(1).turnaround->median, 90u);
}

TEST(LinkStatsTurnaround, StationsKeepTheirTurnaroundsApart) {
    LinkStats stats;
    stats.Turnaround(0, 5);
    stats.Turnaround(4, 40);
    stats.Count(7, LinkEvent::Sent);
    const std::vector<StationRow> rows = stats.Rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].turnaround->max, 5u);
    EXPECT_EQ(rows[1].turnaround->min, 40u);
    EXPECT_FALSE(rows[2].turnaround);
}

TEST(LinkStatsMemory, AMillionSamplesCostOnlyTheirRangeOfValues) {
    constexpr std::uint32_t kRange = 50;  // 20..69 ms
    constexpr std::uint32_t kLow = 20;
    constexpr std::uint64_t kSamples = 1'000'000;
    LinkStats stats;
    for (std::uint64_t i = 0; i < kSamples; ++i) stats.Turnaround(1, kLow + static_cast<std::uint32_t>(i % kRange));
    EXPECT_EQ(stats.HistogramSize(1), kRange);
    const TurnaroundSummary s = stats.Rows().at(0).turnaround.value();
    EXPECT_EQ(s.samples, kSamples);
    EXPECT_EQ(s.min, kLow);
    EXPECT_EQ(s.max, kLow + kRange - 1);
    // Each value holds 20000 samples: rank 500000 is the last 44 ms one, rank
    // 950000 the last 67 ms one.
    EXPECT_EQ(s.median, 44u);
    EXPECT_EQ(s.p95, 67u);
}

}  // namespace
