// Every rate of the module's list on the pseudo-terminal, including 56000,
// which has no B-constant and is set with termios2 as serial libraries do.

#include "CustomSpeed.h"
#include "RegisterMap.h"
#include "TransportFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace kv27;
using namespace kv27::sim;

namespace {

// Opens the transport once for each position of kBaudRates and reads back the rate the
// pseudo-terminal reports. For the one rate equal to PtyTransport::kRateLeftUnset, the test only
// checks that the line reports something else.
TEST_F(TransportFixture, SetsTheLineToTheModulesRate) {
    for (std::uint8_t position = 0; position < kBaudRates.size(); ++position) {
        const std::uint32_t rate = kBaudRates[position];
        SCOPED_TRACE(rate);
        config.baudPosition = position;
        Open();
        const auto line = transport->Line();
        ASSERT_TRUE(line.has_value());
        if (rate == PtyTransport::kRateLeftUnset) {
            EXPECT_NE(line->baud, rate);
        } else {
            EXPECT_EQ(line->baud, rate);
        }
    }
}

TEST_F(TransportFixture, UnderstandsARateSetWithBother) {
    struct Case {
        const char* what;
        std::uint8_t modulePosition;
        std::uint32_t consoleRate;
        bool answered;
    };
    // Position 9 is the module's 56000 and position 10 its 57600, so only the matching pairs and
    // the standard 9600 at position 5 get an answer.
    const Case cases[] = {
        {"56000 on both sides", 9, 56000, true},
        {"56000 against 57600", 10, 56000, false},
        {"57600 against 56000", 9, 57600, false},
        {"a standard rate set as a custom one", 5, 9600, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        config.baudPosition = c.modulePosition;
        Open();
        // The line is first made raw at a standard speed, and then its rate is replaced with the
        // custom one.
        ASSERT_TRUE(client->Configure(B9600));
        ASSERT_TRUE(SetCustomSpeed(client->Fd(), c.consoleRate));
        EXPECT_EQ(transport->Line()->baud, c.consoleRate);
        ASSERT_TRUE(client->Send(ReadBaudRateText(1)));
        ServeFrames();
        char position[8];
        std::snprintf(position, sizeof position, "%02X", c.modulePosition);
        // A matching line answers with the position itself, e.g. position 9 gives "01 03 02 00 09"
        // plus CRC. Pending does not wait, so a mismatch leaves it empty.
        EXPECT_EQ(GetHEXString(client->Pending()), c.answered ? WithCrc(std::string("01 03 02 00 ") + position) : "");
    }
}

}  // namespace
