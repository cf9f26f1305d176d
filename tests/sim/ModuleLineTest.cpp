// The end-of-line model under a hand-moved clock: modules taken away on
// command or when their dwell is over, a silent gap, the next plugged at the
// factory settings with the next ID, a fixed number of modules, a faulty one.
#include "Module1.h"
#include "ModuleLine.h"
#include "RegisterMap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kv27;
using namespace kv27::sim;

namespace {

// The clock returns nowMs, which the tests assign. It starts well above zero so that offsets from
// the start stay positive.
struct ModuleLineFixture : ::testing::Test {
    std::int64_t nowMs = 50000;
    VirtualModule::Clock clock = [this] { return nowMs; };

    // The station's answer to a request as frame text without its CRC; "" for silence.
    static std::string Ask(VirtualModule& m, const std::string& text) {
        // The text is assumed to build a valid frame. ReplySent is called so that any line setting
        // written by the request applies before the next one. The last two bytes, the CRC, are cut
        // off.
        const auto reply = m.Handle(*BuildRequestFrame(text));
        m.ReplySent();
        return reply ? GetHEXString(Bytes(reply->begin(), reply->end() - 2)) : "";
    }
};

// In "on command", a swap at 1000 removes the module and the 2000 ms gap plugs the next at 3000,
// not at 2999. A swap while nothing is plugged changes nothing. The scheduled case removes each
// module after 5000 ms dwell and plugs the next after 1000 ms. After the second module no third
// comes. The ID is 0x1234 + count - 1.
TEST_F(ModuleLineFixture, ModulesComeAndGoOnCommandAndOnASchedule) {
    struct Step {
        std::int64_t atMs;  // from the start
        bool swap;          // the command comes just before
        ModuleLine::Change change;
        int count;
        bool present;
    };
    struct Case {
        const char* what;
        ModuleLineConfig config;
        std::vector<Step> steps;
    };
    ModuleLineConfig onCommand;
    onCommand.gapMs = 2000;
    ModuleLineConfig scheduled;
    scheduled.dwellMs = 5000;
    scheduled.gapMs = 1000;
    scheduled.modules = 2;
    using C = ModuleLine::Change;
    const Case cases[] = {
        {"on command",
         onCommand,
         {{1000, false, C::None, 1, true},
          {1000, true, C::Removed, 1, false},
          {2999, false, C::None, 1, false},
          {2999, true, C::None, 1, false},  // nothing to take away, and the gap runs on
          {3000, false, C::Plugged, 2, true},
          {60000, false, C::None, 2, true},
          {60000, true, C::Removed, 2, false},
          {62000, false, C::Plugged, 3, true}}},
        {"on a schedule, two modules in all",
         scheduled,
         {{4999, false, C::None, 1, true},
          {5000, false, C::Removed, 1, false},
          {6000, false, C::Plugged, 2, true},
          {7000, true, C::Removed, 2, false},
          {99000, false, C::None, 2, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // nowMs is not reset between cases, so each case measures its steps from where the last
        // one left the clock.
        const std::int64_t start = nowMs;
        ModuleConfig first;
        first.id = 0x1234;
        VirtualModule module(first, clock);
        ModuleLine line(c.config, first.id, clock);
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.atMs);
            nowMs = start + s.atMs;
            if (s.swap) line.Swap();
            EXPECT_EQ(line.Advance(module), s.change);
            EXPECT_EQ(line.Count(), s.count);
            EXPECT_EQ(line.Present(), s.present);
            EXPECT_EQ(module.Plugged(), s.present);
            if (s.present) {
                EXPECT_EQ(module.Id(), 0x1234 + s.count - 1);
            }
        }
    }
}

// With a gap of 0, the next module is plugged on the first Advance after removal. keepsOffsets {3}
// makes only the third module ignore offset writes.
TEST_F(ModuleLineFixture, ATakenModuleIsSilentAndTheNextComesFromTheBox) {
    ModuleLineConfig config;
    config.gapMs = 0;
    config.keepsOffsets = {3};
    VirtualModule module(ModuleConfig{}, clock);
    ModuleLine line(config, 0xFFFF, clock);
    // Commissioned: station 7 at 19200.
    EXPECT_EQ(Ask(module, "01 06 00 01 00 07"), "01 06 00 01 00 07");
    EXPECT_EQ(Ask(module, "07 06 00 03 00 06"), "07 06 00 03 00 06");
    line.Swap();
    ASSERT_EQ(line.Advance(module), ModuleLine::Change::Removed);
    EXPECT_EQ(Ask(module, "07 03 00 21 00 01"), "");
    EXPECT_EQ(Ask(module, "00 03 00 21 00 01"), "") << "not even a broadcast";
    EXPECT_FALSE(module.Understands({19200, false}));
    // The ID after 0xFFFF reads 0x0000.
    ASSERT_EQ(line.Advance(module), ModuleLine::Change::Plugged);
    EXPECT_EQ(Ask(module, "01 03 00 21 00 01"), "01 03 02 00 00") << "the ID counts on and wraps";
    EXPECT_EQ(module.BaudRate(), 9600u);
    EXPECT_TRUE(module.Understands({9600, false}));
    EXPECT_EQ(Ask(module, "01 06 01 F4 00 05"), "01 06 01 F4 00 05");
    EXPECT_EQ(module.Offset(1), 5) << "module 2 keeps what it is told";
    line.Swap();
    // The first Advance removes module 2 and the second plugs module 3.
    line.Advance(module);
    line.Advance(module);
    EXPECT_EQ(Ask(module, "01 06 01 F4 00 05"), "01 06 01 F4 00 05") << "module 3 answers the write";
    EXPECT_EQ(module.Offset(1), 0) << "but keeps its offset";
}

}  // namespace
