/*
 * Checks the module's register encodings: signed temperature bytes with their error mark, tenths
 * with half-to-even rounding or refusal, unsigned values, and the rate, parity and stop-bit
 * tables. It also checks the byte positions where replies hold their values. Station 01 request
 * texts are compared with a hand-written table and with the shared frame vectors. Channels out of
 * range must give text that cannot be built into a frame.
 */
#include "FrameVectors.h"
#include "Module1.h"
#include "RegisterMap.h"
#include "Station01Requests.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

using namespace kv27;

namespace {

Bytes Hex(std::string_view text) { return GetByteArrForHexString(text).value_or(Bytes{}); }

TEST(Encodings, TemperatureRegisterValues) {
    struct Case {
        const char* bytes;
        std::int16_t value;
        bool error;
    };
    // Bytes are high then low. F8 00 (-2048) is the only value here flagged as a temperature
    // error; FF FF (-1) and the int16 extremes are plain readings.
    const Case cases[] = {
        {"00 FA", 250, false},   {"FF 38", -200, false},   {"F8 00", -2048, true}, {"00 00", 0, false},
        {"7F FF", 32767, false}, {"80 00", -32768, false}, {"FF FF", -1, false},   {"00 7B", 123, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        const Bytes b = Hex(c.bytes);
        EXPECT_EQ(ByteToInteger(b[0], b[1]), c.value);
        EXPECT_EQ(IsTemperatureError(ByteToInteger(b[0], b[1])), c.error);
    }
    EXPECT_EQ(ToUnsigned16(0xF8, 0x00), 0xF800);
    EXPECT_EQ(ToUnsigned16(0x01, 0x02), 258);
}

TEST(Encodings, Tenths) {
    struct Case {
        double x;
        const char* bytes;  // HH LL on the wire
    };
    // Expected bytes fit tenths rounded half to even: 0.25 gives 2.5 tenths, written as 00 02,
    // 0.35 gives 3.5, written as 00 04, and -0.05 gives -0.5, written as 00 00. Negatives are
    // two's complement, so -1.0 is FF F6.
    const Case cases[] = {
        {-12.8, "FF 80"}, {12.7, "00 7F"}, {0.0, "00 00"},   {-0.05, "00 00"},  {0.15, "00 02"},
        {1.5, "00 0F"},   {1.0, "00 0A"},  {-1.0, "FF F6"},  {0.25, "00 02"},   {0.35, "00 04"},
        {-0.15, "FF FE"}, {25.0, "00 FA"}, {-20.0, "FF 38"}, {3276.7, "7F FF"}, {-3276.8, "80 00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        const auto v = EncodeTenths(c.x);
        ASSERT_TRUE(v.has_value());
        const std::uint16_t r = ToRegister(*v);
        EXPECT_EQ(GetHEXString(Bytes{static_cast<std::uint8_t>(r >> 8), static_cast<std::uint8_t>(r & 0xFF)}), c.bytes);
    }
    // Values whose tenths fall outside -32768..32767, infinities and NaN give no value rather than
    // a clamped one.
    const double refused[] = {3276.8,
                              -3276.9,
                              1e9,
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN()};
    for (double x : refused) EXPECT_FALSE(EncodeTenths(x).has_value()) << x;
}

TEST(Encodings, TenthsAsText) {
    struct Case {
        int tenths;
        const char* text;
        const char* shortWhole;
    };
    // The short form drops ".0" only from whole values, so 250 gives "25" while -5 keeps "-0.5".
    const Case cases[] = {
        {250, "25.0", "25"},         {-5, "-0.5", "-0.5"},  {0, "0.0", "0"},
        {-200, "-20.0", "-20"},      {127, "12.7", "12.7"}, {-32768, "-3276.8", "-3276.8"},
        {32767, "3276.7", "3276.7"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TenthsText(c.tenths), c.text) << c.tenths;
        EXPECT_EQ(TenthsText(c.tenths, true), c.shortWhole) << c.tenths;
    }
}

// What a profile and kv27-ctl take as an offset: one decimal at most, never
// rounded, decimals that binary cannot hold exactly still taken.
TEST(Encodings, ExactTenthsRefusesAFinerValue) {
    struct Case {
        double degrees;
        TenthsProblem problem;
        std::int16_t tenths;  // when taken
    };
    // 0.3 is taken as 3 even though it has no exact binary form. 1.25 is refused rather than
    // rounded, and tenths is expected to read 0 whenever a problem is reported.
    const Case cases[] = {
        {0.3, TenthsProblem::None, 3},
        {-0.3, TenthsProblem::None, -3},
        {1.2, TenthsProblem::None, 12},
        {25, TenthsProblem::None, 250},
        {3276.7, TenthsProblem::None, 32767},
        {-3276.8, TenthsProblem::None, -32768},
        {1.25, TenthsProblem::MoreThanOneDecimal, 0},
        {0.55, TenthsProblem::MoreThanOneDecimal, 0},
        {-0.05, TenthsProblem::MoreThanOneDecimal, 0},
        {0.01, TenthsProblem::MoreThanOneDecimal, 0},
        {3276.8, TenthsProblem::OutOfRange, 0},
        {std::numeric_limits<double>::quiet_NaN(), TenthsProblem::OutOfRange, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        std::int16_t tenths = 0;
        EXPECT_EQ(ExactTenths(c.degrees, tenths), c.problem);
        EXPECT_EQ(tenths, c.tenths);
    }
}

TEST(Encodings, RoundingAndUnsigned) {
    struct Case {
        double x;
        double rounded;
    };
    // Halves go to the even neighbour, so -2.5 becomes -2 and 3.5 becomes 4; other values go to
    // the nearest whole number.
    const Case cases[] = {{2.5, 2}, {2.7, 3}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2}, {0.49, 0}, {7, 7}};
    for (const auto& c : cases) EXPECT_EQ(RoundHalfEven(c.x), c.rounded) << c.x;
    // The results fit rounding before the range check: -0.5 rounds to 0 and is kept, while -0.6
    // rounds to -1 and 65535.6 to 65536, so both are refused.
    EXPECT_EQ(EncodeUnsigned16(258.4), 258);
    EXPECT_EQ(EncodeUnsigned16(65535), 65535);
    EXPECT_EQ(EncodeUnsigned16(-0.5), 0);
    EXPECT_FALSE(EncodeUnsigned16(65535.6).has_value());
    EXPECT_FALSE(EncodeUnsigned16(-0.6).has_value());
    EXPECT_FALSE(EncodeUnsigned16(std::nan("")).has_value());
}

TEST(Encodings, Positions) {
    // 9600 sits at position 5 of the rate table, 300 at 0 and 115200 at 11. 14400 has no position.
    EXPECT_EQ(kBaudRates[kBaud9600Position], 9600u);
    EXPECT_EQ(BaudRatePosition(9600), kBaud9600Position);
    EXPECT_EQ(BaudRatePosition(115200), 11);
    EXPECT_EQ(BaudRatePosition(300), 0);
    EXPECT_FALSE(BaudRatePosition(14400).has_value());
    EXPECT_EQ(kStopBitsNames[kStopBits2Position], "2.0");
    EXPECT_EQ(kParityNames[2], "EVEN");
    // A baud-rate reply of position 5 is read from its low byte.
    const Bytes reply = Hex("01 03 02 00 05 78 47");
    ASSERT_TRUE(CheckCRC(reply, reply.size()));
    // kSingleValueLow is the index of the 05, byte 4, which follows address, function, byte count
    // and the high byte.
    EXPECT_EQ(kBaudRates[reply[kSingleValueLow]], 9600u);
}

TEST(Encodings, ReplyPositions) {
    // Registers follow address, function and byte count, so channel 1's high byte is at index 3
    // and each later channel is two bytes on. Channel 3 holds F8 00, the error mark.
    const Bytes all = Hex("01 03 08 00 FA FF 38 F8 00 00 7B 0B 51");
    const std::int16_t expected[] = {250, -200, kTemperatureErrorMark, 123};
    for (int ch = 1; ch <= 4; ++ch) {
        EXPECT_EQ(SignedAt(all, ChannelValueHigh(ch)), expected[ch - 1]) << ch;
    }
    const Bytes one = Hex("01 03 02 FF 38 F8 66");
    EXPECT_EQ(SignedAt(one, kSingleValueHigh), -200);
    // The same two bytes give -200 read as signed and 0xFF38 read as unsigned.
    EXPECT_EQ(UnsignedAt(one, kSingleValueHigh), 0xFF38);
    const Bytes echo = Hex("01 06 01 09 A5 5A A3 5F");
    ASSERT_TRUE(CheckCRC(echo, echo.size()));
    // In this single-register write echo, the value after the register address 0109 is the reset
    // guard that was written.
    EXPECT_EQ(UnsignedAt(echo, kEchoValueHigh), kDefaultResetGuard);
    // A short exception reply holds channel 1 (its CRC bytes) but not channel 2.
    const Bytes exception = Hex("01 83 02 C0 F1");
    EXPECT_TRUE(SignedAt(exception, ChannelValueHigh(1)).has_value());
    EXPECT_FALSE(SignedAt(exception, ChannelValueHigh(2)).has_value());
    // Fewer than two bytes at the position give no value.
    EXPECT_FALSE(UnsignedAt(Bytes{}, 0).has_value());
    EXPECT_FALSE(UnsignedAt(Bytes{0x01}, 0).has_value());
}

TEST(Encodings, GuardDefaultsDiffer) {
    // The guard is written as the register value, high byte first, to 0025 for restart and to 0109
    // for reset.
    EXPECT_NE(kDefaultRestartGuard, kDefaultResetGuard);
    EXPECT_EQ(RestartText(1, kDefaultRestartGuard), "01 06 00 25 55 AA");
    EXPECT_EQ(ResetCommText(1, kDefaultResetGuard), "01 06 01 09 A5 5A");
    EXPECT_EQ(RestartText(1, 0x1234), "01 06 00 25 12 34");
    EXPECT_EQ(ResetCommText(0x11, 0xBEEF), "11 06 01 09 BE EF");
}

TEST(RequestTexts, Station01AgainstHandWrittenTable) {
    for (const auto& r : RequestsForStation01()) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(r.build(0x01), r.expected);
    }
}

TEST(RequestTexts, Station01AgainstSharedVectors) {
    std::map<std::string, FrameVector> byName;
    for (const auto& row : LoadFrameVectors()) byName[row.what] = row;
    int matched = 0;
    for (const auto& r : RequestsForStation01()) {
        const auto it = byName.find(r.what);
        if (it == byName.end()) continue;  // restart and reset depend on our own guard values
        SCOPED_TRACE(r.what);
        const std::string text = r.build(0x01);
        EXPECT_EQ(text, it->second.text);
        const auto frame = BuildRequestFrame(text);
        ASSERT_TRUE(frame.has_value());
        EXPECT_EQ(GetHEXString(*frame), it->second.frame);
        ++matched;
    }
    // All 27 requests that have a row must match, so a renamed request or a dropped row fails here
    // instead of being skipped.
    EXPECT_EQ(matched, 27);
}

TEST(RequestTexts, StationAddressByteAndChannelRange) {
    // The station byte is printed as given, including 0xFF.
    EXPECT_EQ(ReadIdText(0x2C), "2C 03 00 21 00 01");
    EXPECT_EQ(ReadAllOffsetsText(0xFF), "FF 03 01 F4 00 04");
    // A channel the module does not have builds nothing that could be sent.
    for (int ch : {0, 5, -1}) {
        // Channels run from 1 to 4. 0, 5 and -1 give empty text, which BuildRequestFrame refuses.
        EXPECT_EQ(ReadTemperatureText(1, ch), "") << ch;
        EXPECT_EQ(ReadOffsetText(1, ch), "") << ch;
        EXPECT_EQ(WriteOffsetText(1, ch, 0), "") << ch;
        EXPECT_FALSE(BuildRequestFrame(ReadTemperatureText(1, ch)).has_value());
    }
}

}  // namespace
