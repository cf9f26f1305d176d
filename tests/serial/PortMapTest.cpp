/*
 * Tests for serial::PortMap, which gives COM numbers 1 to 100 to device paths: configured entries
 * keep their own numbers, and devices the system reports fill the numbers left free in natural
 * sort order, skipping any path already configured. A number with no device maps to an empty
 * string. ComNumber turns a settings key into its COM number, or 0 if the key is not one.
 */
#include "serial/PortMap.h"

#include <gtest/gtest.h>

namespace {

TEST(PortMap, ConfiguredEntriesFirstThenSystemDevicesInNaturalOrder) {
    // The system list comes in no useful order. Sorting it compares numeric parts as numbers, so
    // ttyS2 comes before ttyS10. ttyUSB0 is skipped because COM3 already holds it, so numbers 2,
    // 4, 5 and 6 take the other four devices.
    const serial::PortMap map({{1, "/tmp/sim-a"}, {3, "/dev/ttyUSB0"}},
                              {"/dev/ttyUSB1", "/dev/ttyS10", "/dev/ttyUSB0", "/dev/ttyS2", "/dev/ttyACM0"});
    EXPECT_EQ(map.DeviceFor(1), "/tmp/sim-a");
    EXPECT_EQ(map.DeviceFor(2), "/dev/ttyACM0");
    EXPECT_EQ(map.DeviceFor(3), "/dev/ttyUSB0") << "a configured device is not listed twice";
    EXPECT_EQ(map.DeviceFor(4), "/dev/ttyS2");
    EXPECT_EQ(map.DeviceFor(5), "/dev/ttyS10");
    EXPECT_EQ(map.DeviceFor(6), "/dev/ttyUSB1");
    EXPECT_EQ(map.DeviceFor(7), "");
}

TEST(PortMap, ComNumbersOutsideOneToHundredAreIgnored) {
    // Only COM100 survives. 0 and 101 lie outside 1..100, and COM9's path is nothing but spaces.
    const serial::PortMap map({{0, "/tmp/zero"}, {101, "/tmp/big"}, {100, "/tmp/last"}, {9, "  "}}, {});
    EXPECT_EQ(map.Devices().size(), 1);
    EXPECT_EQ(map.DeviceFor(100), "/tmp/last");
}

TEST(PortMap, ComNumberParsesOnlyComKeys) {
    const std::pair<const char*, int> cases[] = {
        {"COM1", 1},  {"COM100", 100}, {"com12", 12}, {"COM0", 0},       {"COM101", 0},    {"COMX", 0},  {"PORT1", 0},
        {"COM1a", 0}, {" COM7 ", 7},   {"CoM007", 7}, {"COM0100", 0},    {"COM", 0},       {"COM 1", 0}, {"COM-1", 0},
        {"COM+1", 0}, {"XCOM1", 0},    {"", 0},       {"/dev/ttyS0", 0}, {"COM\u0663", 0}, {"COM１", 0}};
    // The cases pin down the parser. Case is ignored and surrounding spaces are trimmed. COM007
    // parses but COM0100 does not, although its value is in range. Signs, inner spaces, prefixes
    // and non-ASCII digits all give 0.
    for (auto [key, n] : cases) EXPECT_EQ(serial::PortMap::ComNumber(QString::fromUtf8(key)), n) << key;
}

}  // namespace
