// The trend's pure pieces: statistics with gaps, the poll slots, the log lines.
#include "protocol/StationList.h"
#include "trend/CsvRow.h"
#include "trend/PollSchedule.h"
#include "trend/SampleStore.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using trend::Readings;
// The raw reading a channel in error sends; the store turns it into a gap in that channel only,
// unlike AppendMissed, which blanks all four channels and counts as a missed poll.
constexpr std::int16_t kMark = kv27::kTemperatureErrorMark;

// Channel 1 reads 250, 252, missed, 248 in tenths, so 25.0, 25.2 and 24.8 give a mean of 25.0;
// channel 2 keeps only -200 and -210, a mean of -20.5.
TEST(SampleStore, GapsBreakTheLineAndStayOutOfTheStatistics) {
    trend::SampleStore s;
    s.Append(0, {250, kMark, 123, -5});
    s.Append(1, {252, -200, std::nullopt, -15});
    s.AppendMissed(2);
    s.Append(3, {248, -210, 130, -10});

    ASSERT_EQ(s.Size(), 4u);
    // Only the AppendMissed call counts here; the error mark on channel 2 and the nullopt on
    // channel 3 do not.
    EXPECT_EQ(s.Missed(), 1u) << "an error mark is a gap, not a missed poll";
    // Index 0 of channel 2 holds the error mark and index 1 of channel 3 holds nullopt; both read
    // as NaN, as does every channel at the missed index 2.
    EXPECT_TRUE(std::isnan(s.Values(2)[0])) << "never a zero";
    EXPECT_TRUE(std::isnan(s.Values(3)[1]));
    for (int ch = 1; ch <= 4; ++ch) EXPECT_TRUE(std::isnan(s.Values(ch)[2])) << ch;

    const trend::ChannelStats& c1 = s.Stats(1);
    EXPECT_DOUBLE_EQ(*c1.last, 24.8);
    EXPECT_DOUBLE_EQ(c1.min, 24.8);
    EXPECT_DOUBLE_EQ(c1.max, 25.2);
    EXPECT_DOUBLE_EQ(c1.mean, 25.0);
    EXPECT_EQ(c1.valid, 3u);
    EXPECT_EQ(s.Stats(2).valid, 2u);
    EXPECT_DOUBLE_EQ(s.Stats(2).mean, -20.5);
    // Channel 3 has two gaps: the nullopt at index 1 and the missed poll at index 2.
    EXPECT_EQ(s.Stats(3).gaps, 2u);
    EXPECT_DOUBLE_EQ(s.Stats(4).min, -1.5);
    EXPECT_DOUBLE_EQ(s.Stats(4).max, -0.5);
    // The range spans every channel: the lowest is -21.0 from channel 2 at index 3, the highest
    // 25.2 from channel 1.
    EXPECT_EQ(*s.ValueRange(), std::make_pair(-21.0, 25.2));

    // A sample of nothing but error marks clears `last` but leaves the mean as it was, since gaps
    // never enter the statistics.
    s.Append(4, {kMark, kMark, kMark, kMark});
    EXPECT_FALSE(s.Stats(1).last.has_value()) << "the newest sample is a gap";
    EXPECT_DOUBLE_EQ(s.Stats(1).mean, 25.0);
}

// Start tick 1000 with 250 ms slots: slot 4 falls at 1000 + 4 × 250 = 2000, slot 2 at 1500, which
// is 240 ms after 1260, and six slots make 1.5 s.
TEST(PollSchedule, SlotsComeFromTheStartNotFromTheLastPoll) {
    const trend::PollSchedule p(1000, 250);
    EXPECT_EQ(p.SlotTick(4), 2000u);
    EXPECT_EQ(p.SlotAt(1000), 0u);
    EXPECT_EQ(p.SlotAt(1249), 0u);
    EXPECT_EQ(p.SlotAt(1250), 1u);
    EXPECT_EQ(p.MsUntil(2, 1260), 240);
    EXPECT_EQ(p.MsUntil(1, 1300), 0) << "a slot whose time has passed is due now";
    EXPECT_DOUBLE_EQ(p.Seconds(6), 1.5);
    // Across the 32-bit wrap of the tick counter.
    const trend::PollSchedule w(0xFFFFFF00u, 1000);
    EXPECT_EQ(w.SlotAt(0xFFFFFF00u + 2500u), 2u);
    EXPECT_EQ(w.MsUntil(3, 0xFFFFFF00u + 2500u), 500);
}

// A request below the exchange cycle is raised; in these cases to the cycle rounded up to the next
// 100 ms (374 to 400, 1533 to 1600), and a request at or above the cycle stays.
TEST(PollSchedule, AnIntervalShorterThanOneExchangeIsRaised) {
    struct Case {
        int requested, cycle, ms;
        bool raised;
    } cases[] = {
        {1000, 374, 1000, false}, {200, 374, 400, true}, {400, 374, 400, false},
        {100, 1533, 1600, true},  {0, 374, 400, true},
    };
    for (const Case& c : cases) {
        const trend::IntervalChoice got = trend::ChooseInterval(c.requested, c.cycle);
        EXPECT_EQ(got.ms, c.ms) << c.requested << " at " << c.cycle;
        EXPECT_EQ(got.raised, c.raised) << c.requested << " at " << c.cycle;
    }
}

// Readings are tenths of a degree (250 is 25.0), and the time is written in local time with its
// offset: 06:03:07.250 UTC at -03:30 gives 02:33:07.250.
TEST(CsvRow, SamplesToExactLines) {
    // 2024-05-01T06:03:07.250Z
    constexpr std::int64_t t = 1714543387250;
    struct Case {
        std::int64_t ms;
        int offset;
        Readings r;
        const char* line;
    } cases[] = {
        {t, 8 * 3600, {250, -200, 123, 0}, "2024-05-01T14:03:07.250+08:00,25.0,-20.0,12.3,0.0"},
        {t, 0, {-5, 5, -1234, 32767}, "2024-05-01T06:03:07.250+00:00,-0.5,0.5,-123.4,3276.7"},
        {t, -(3 * 3600 + 30 * 60), {kMark, 1, std::nullopt, -32768}, "2024-05-01T02:33:07.250-03:30,,0.1,,-3276.8"},
        {t, 0, {}, "2024-05-01T06:03:07.250+00:00,,,,"},
        // Past midnight into the next day, month and year by the offset.
        {1735689599999, 3600, {10, 10, 10, 10}, "2025-01-01T00:59:59.999+01:00,1.0,1.0,1.0,1.0"},
        {951782400000, 0, {0, 0, 0, 0}, "2000-02-29T00:00:00.000+00:00,0.0,0.0,0.0,0.0"},
    };
    // An error mark and a nullopt both leave an empty cell, so an empty Readings gives four empty
    // cells after the time.
    for (const Case& c : cases) EXPECT_EQ(trend::CsvRow({c.ms, c.offset}, c.r), c.line);
    EXPECT_EQ(trend::CsvHeader(), "time,CH1_degC,CH2_degC,CH3_degC,CH4_degC");
    // The file name uses the same local time as the line, with its milliseconds dropped.
    EXPECT_EQ(trend::LogFileName({t, 8 * 3600}), "kv27-trend-20240501-140307.csv");
}

TEST(CsvRow, CalendarEdgesInTheTimeAndTheFileName) {
    struct Case {
        std::int64_t ms;
        int offset;
        const char* time;
        const char* file;
    } cases[] = {
        // Leap days: every fourth year, not a century unless the fourth one.
        {1709164800000, 0, "2024-02-29T00:00:00.000+00:00", "kv27-trend-20240229-000000.csv"},
        {1709251199999, 0, "2024-02-29T23:59:59.999+00:00", "kv27-trend-20240229-235959.csv"},
        {4107542400000, 0, "2100-03-01T00:00:00.000+00:00", "kv27-trend-21000301-000000.csv"},
        {4107542399999, 0, "2100-02-28T23:59:59.999+00:00", "kv27-trend-21000228-235959.csv"},
        // A negative offset takes the first moments of a year back into the last day of the one before.
        {1735691400000, -5 * 3600, "2024-12-31T19:30:00.000-05:00", "kv27-trend-20241231-193000.csv"},
        {1735689600000, -(9 * 3600 + 30 * 60), "2024-12-31T14:30:00.000-09:30", "kv27-trend-20241231-143000.csv"},
        {1735668900000, 5 * 3600 + 45 * 60, "2025-01-01T00:00:00.000+05:45", "kv27-trend-20250101-000000.csv"},
        {1735689599999, 14 * 3600, "2025-01-01T13:59:59.999+14:00", "kv27-trend-20250101-135959.csv"},
        // An offset with seconds (a historic local mean time) shows its hours and minutes.
        {0, -(3 * 3600 + 25 * 60 + 52), "1969-12-31T20:34:08.000-03:25", "kv27-trend-19691231-203408.csv"},
        // Before 1970 the day is counted back, not rounded towards the epoch.
        {-1, 0, "1969-12-31T23:59:59.999+00:00", "kv27-trend-19691231-235959.csv"},
        {-86400000, 3600, "1969-12-31T01:00:00.000+01:00", "kv27-trend-19691231-010000.csv"},
        {-2208988800000, 0, "1900-01-01T00:00:00.000+00:00", "kv27-trend-19000101-000000.csv"},
        // Past the 32-bit second count, and the last moment with a four-digit year.
        {2147483648000, 0, "2038-01-19T03:14:08.000+00:00", "kv27-trend-20380119-031408.csv"},
        {253402300799999, 0, "9999-12-31T23:59:59.999+00:00", "kv27-trend-99991231-235959.csv"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trend::IsoTime({c.ms, c.offset}), c.time) << c.ms << " at " << c.offset;
        EXPECT_EQ(trend::LogFileName({c.ms, c.offset}), c.file) << c.ms << " at " << c.offset;
        // Read back, the moment is the same (an offset's seconds are not written).
        const auto back = trend::ParseIsoTime(c.time);
        ASSERT_TRUE(back.has_value()) << c.time;
        EXPECT_EQ(back->epochMs, c.ms + (c.offset % 60) * 1000) << c.time;
        EXPECT_EQ(back->utcOffsetSeconds, c.offset - c.offset % 60) << c.time;
    }
}

// With several stations the station number becomes the second column, between the time and CH1.
TEST(CsvRow, SeveralStationsNameTheStationOnEachLine) {
    constexpr std::int64_t t = 1714543387250;
    EXPECT_EQ(trend::CsvStationHeader(), "time,station,CH1_degC,CH2_degC,CH3_degC,CH4_degC");
    EXPECT_EQ(trend::CsvStationLine({t, 8 * 3600}, 42, {250, kMark, std::nullopt, -5}),
              "2024-05-01T14:03:07.250+08:00,42,25.0,,,-0.5");
    EXPECT_EQ(trend::CsvStationLine({t, 0}, 7, {}), "2024-05-01T06:03:07.250+00:00,7,,,,");
}

// Each string breaks one rule of the written form: no milliseconds, a space for T, Z for an
// offset, month 13, 29 February in 2023, hour 24, offset minute 60, a letter in the milliseconds,
// or a trailing space.
TEST(CsvRow, OnlyATimeAsTheLogWritesItIsReadBack) {
    for (const char* bad :
         {"", "2024-05-01T14:03:07+08:00", "2024-05-01 14:03:07.250+08:00", "2024-05-01T14:03:07.250Z",
          "2024-13-01T14:03:07.250+08:00", "2023-02-29T14:03:07.250+08:00", "2024-05-01T24:03:07.250+08:00",
          "2024-05-01T14:03:07.250+08:60", "2024-05-01T14:03:07.25a+08:00", "2024-05-01T14:03:07.250+08:00 "})
        EXPECT_FALSE(trend::ParseIsoTime(bad).has_value()) << '"' << bad << '"';
}

// Stations run from 1 to 247 and a list holds at most 16; the result comes back sorted with
// duplicates dropped, as " 42 , 1-3,2 ,7" shows.
TEST(StationList, TypedListsAndRanges) {
    using E = kv27::StationListError;
    struct Case {
        const char* typed;
        std::vector<std::uint8_t> stations;
        E error;
    } cases[] = {
        {"1,7,42", {1, 7, 42}, E::None},
        {"1-8", {1, 2, 3, 4, 5, 6, 7, 8}, E::None},
        {" 42 , 1-3,2 ,7", {1, 2, 3, 7, 42}, E::None},
        {"5-5", {5}, E::None},
        {"1-16", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, E::None},
        {"247,1", {1, 247}, E::None},
        {"", {}, E::Empty},
        {" , ", {}, E::Empty},
        {"1,x", {}, E::NotANumber},
        {"1-", {}, E::NotANumber},
        {"-3", {}, E::NotANumber},
        {"1.5", {}, E::NotANumber},
        {"1-2-3", {}, E::NotANumber},
        {"0", {}, E::OutOfRange},
        {"248", {}, E::OutOfRange},
        {"99999999999", {}, E::NotANumber},
        {"240-250", {}, E::OutOfRange},
        {"8-1", {}, E::Backwards},
        {"1-17", {}, E::TooMany},
        {"1-10,20-26", {}, E::TooMany},
    };
    for (const Case& c : cases) {
        const kv27::StationListParse got = kv27::ParseStationList(c.typed);
        EXPECT_EQ(got.error, c.error) << '"' << c.typed << '"';
        EXPECT_EQ(got.stations, c.stations) << '"' << c.typed << '"';
    }
    // The text is sorted and deduplicated, and a run of three or more becomes a range: 1, 2, 3
    // become "1-3" while 7, 8 stay "7,8".
    EXPECT_EQ(kv27::StationListText({42, 1, 2, 3, 7, 8, 3}), "1-3,7,8,42");
    EXPECT_EQ(kv27::StationListText({5}), "5");
    EXPECT_EQ(kv27::StationListText({}), "");
}

}  // namespace
