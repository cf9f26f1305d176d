// Several virtual modules on one line: each answers at its own address, and
// what two of them answer at once reaches the console as a broken burst.

#include "LineClient.h"
#include "PtyTransport.h"
#include "RegisterMap.h"
#include "SimOptions.h"
#include "StationBus.h"

#include <gtest/gtest.h>

using namespace kv27;
using namespace kv27::sim;

namespace {

// Stepping gives up after kMaxSteps × kStepMs, 200 × 50 ms = 10 s.
constexpr int kStepMs = 50;
constexpr int kMaxSteps = 200;

// Builds the stations from parsed options, puts them all behind one pseudo-terminal and opens a
// console-side client on it at 9600.
struct Bus : ::testing::Test {
    std::vector<std::unique_ptr<VirtualModule>> modules;
    std::unique_ptr<PtyTransport> transport;
    std::unique_ptr<LineClient> client;

    void Open(const std::vector<std::string>& args) {
        std::string error;
        const auto options = ParseOptions(args, error);
        ASSERT_TRUE(options) << error;
        // 0x0042 is the ID given for a single module; with several stations IDs come from
        // addresses, as BusOptions shows.
        for (const ModuleConfig& c : StationConfigs(*options, 0x0042))
            modules.push_back(std::make_unique<VirtualModule>(c, SteadyMs));
        std::vector<VirtualModule*> others;
        // The first module goes alone and the rest as others; one station leaves the list empty.
        for (std::size_t i = 1; i < modules.size(); ++i) others.push_back(modules[i].get());
        transport = PtyTransport::Open(*modules.front(), others, {}, error);
        ASSERT_TRUE(transport) << error;
        client = std::make_unique<LineClient>(transport->SlavePath());
        ASSERT_TRUE(client->Configure(B9600));
    }
    // Sends a request and returns what the line carried back.
    std::string Ask(const std::string& text) {
        // FramesSeen counts requests taken off the line; stepping stops once it moves, so a
        // request no station answers yields an empty string.
        const auto before = transport->FramesSeen();
        EXPECT_TRUE(client->Send(text));
        for (int i = 0; i < kMaxSteps && transport->FramesSeen() == before; ++i) transport->Step(kStepMs);
        return GetHEXString(client->Pending());
    }
};

TEST_F(Bus, EachStationAnswersAtItsOwnAddressWithItsOwnIdAndReadings) {
    Open({"--address", "1,7,42"});
    // Each ID's low byte is the station's address here: 0x01, 0x07, 0x2A = 42.
    EXPECT_EQ(Ask(ReadIdText(1)), WithCrc("01 03 02 4B 01"));
    EXPECT_EQ(Ask(ReadIdText(7)), WithCrc("07 03 02 4B 07"));
    EXPECT_EQ(Ask(ReadIdText(42)), WithCrc("2A 03 02 4B 2A"));
    EXPECT_EQ(Ask(ReadIdText(2)), "");
    // A degree apart: 25.0, 26.0, 27.0 on channel 1.
    EXPECT_EQ(Ask(ReadTemperatureText(42, 1)), WithCrc("2A 03 02 01 0E"));
    // A write reaches only its station.
    EXPECT_EQ(Ask(WriteOffsetText(7, 1, 5)), WithCrc("07 06 01 F4 00 05"));
    // modules follow the order of --address, so index 1 is address 7.
    EXPECT_EQ(modules[1]->Offset(1), 5);
    EXPECT_EQ(modules[0]->Offset(1), 0);
}

TEST_F(Bus, TwoAnswersAtOnceBreakEachOther) {
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string request;
    };
    const Case cases[] = {
        {"a broadcast read", {"--address", "1,7"}, ReadIdText(0)},
        {"an address clash", {"--address", "3,3"}, ReadIdText(3)},
        {"an address clash with equal IDs", {"--address", "3,3", "--id", "9,9"}, ReadIdText(3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh bus.
        modules.clear();
        transport.reset();
        Open(c.args);
        const Bytes got = [&] {
            const std::string text = Ask(c.request);
            Bytes b;
            // Turns "AA BB CC" back into bytes, one pair every three characters.
            for (std::size_t i = 0; i + 1 < text.size(); i += 3)
                b.push_back(static_cast<std::uint8_t>(std::stoul(text.substr(i, 2), nullptr, 16)));
            return b;
        }();
        // 7 bytes, the length of one ID reply: the answers overlay each other rather than follow
        // one another.
        EXPECT_EQ(got.size(), 7u);
        EXPECT_FALSE(CheckCRC(got, got.size())) << GetHEXString(got);
    }
}

TEST(BusOptions, ListsOfAddressesIdsAndTemperatures) {
    std::string error;
    const auto o =
        ParseOptions({"--address", "5,9,5", "--id", "1,2,3", "--temps", "1,2,3,4/5,6,7,8/9,10,11,12"}, error);
    ASSERT_TRUE(o) << error;
    const auto configs = StationConfigs(*o, 0x0042);
    ASSERT_EQ(configs.size(), 3u);
    EXPECT_EQ(configs[2].address, 5);
    EXPECT_EQ(configs[2].id, 3);
    // "/" separates stations, and values are in tenths, so 5 becomes 50.
    EXPECT_EQ(configs[1].temperatures, (std::array<std::int16_t, 4>{50, 60, 70, 80}));

    const auto derived = StationConfigs(*ParseOptions({"--address", "5,9,5"}, error), 0x0042);
    EXPECT_EQ(derived[0].id, 0x4B05);
    EXPECT_EQ(derived[1].id, 0x4B09);
    // A repeated address 5 gets 0x4C05 instead of a second 0x4B05.
    EXPECT_EQ(derived[2].id, 0x4C05) << "a repeated address still gets an ID of its own";
    EXPECT_EQ(StationConfigs(*ParseOptions({}, error), 0x0042).front().id, 0x0042) << "one module: random as before";

    for (const std::vector<std::string>& bad :
         std::vector<std::vector<std::string>>{{"--address", "1,"},
                                               {"--address", "1,,2"},
                                               {"--address", "1,248"},
                                               {"--address", "1,7", "--id", "4"},
                                               {"--id", "1,2"},
                                               {"--address", "1,7,9", "--temps", "1,2,3,4/5,6,7,8"},
                                               {"--temps", "1,2,3,4/"},
                                               {"--temps", "1,2,3,4//5,6,7,8"}}) {
        // Every refusal must also say why.
        EXPECT_FALSE(ParseOptions(bad, error)) << bad.back();
        EXPECT_FALSE(error.empty());
    }
}

TEST(BusWire, OverlaidRepliesNeverPassTheCrc) {
    const Bytes a = *BuildRequestFrame("03 03 02 00 09");
    EXPECT_EQ(OnTheWire({}), std::nullopt);
    EXPECT_EQ(OnTheWire({a}), a);
    const Bytes same = *OnTheWire({a, a});
    EXPECT_FALSE(CheckCRC(same, same.size()));
    // 9 bytes, the longer frame's 7 plus its 2 CRC bytes.
    const Bytes longer = *OnTheWire({a, *BuildRequestFrame("03 03 04 00 09 00 01")});
    EXPECT_EQ(longer.size(), 9u);
    EXPECT_FALSE(CheckCRC(longer, longer.size()));
}

}  // namespace
