// The station rule: the window's reading and the tool's, from the one table
// both readers' tests walk, and which stations each use takes.
#include "Station.h"
#include "StationCases.h"

#include <gtest/gtest.h>

namespace {

int Or(const std::optional<std::uint8_t>& station) { return station ? *station : stationcases::kRefused; }

TEST(StationRule, TheWindowRoundsAndTheToolTakesWholeNumbersOnly) {
    for (const stationcases::Case& c : stationcases::kCases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(Or(kv27::ReadStation(c.text, kv27::StationUse::Target, kv27::StationText::Rounded)), c.window);
        EXPECT_EQ(Or(kv27::ReadStation(c.text, kv27::StationUse::Any, kv27::StationText::Whole)), c.tool);
    }
}

TEST(StationRule, EachUseTakesItsOwnRange) {
    struct Case {
        long long station;
        bool target, module, any;
    };
    const Case cases[] = {
        {-1, false, false, false}, {0, true, false, true},    {1, true, true, true},      {247, true, true, true},
        {248, true, false, false}, {255, true, false, false}, {256, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.station);
        EXPECT_EQ(kv27::StationAllowed(c.station, kv27::StationUse::Target), c.target);
        EXPECT_EQ(kv27::StationAllowed(c.station, kv27::StationUse::Module), c.module);
        EXPECT_EQ(kv27::StationAllowed(c.station, kv27::StationUse::Any), c.any);
    }
    EXPECT_EQ(kv27::ReadStation("2.5", kv27::StationUse::Module, kv27::StationText::Rounded), 2)
        << "a new address typed in the window is rounded as the target is";
    EXPECT_EQ(kv27::ReadStation("0", kv27::StationUse::Module, kv27::StationText::Rounded), std::nullopt);
}

}  // namespace
