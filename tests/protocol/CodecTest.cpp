/*
 * Checks the hex-text codec and the CRC used on request frames. Space-separated hex is parsed into
 * bytes and printed back, and malformed text is refused without touching the output. The CRC is
 * appended low byte first and checked over a given number of bytes. Frames built from the shared
 * vector file are compared with their expected CRCs, and ParseHex16 is checked on its own.
 */
#include "FrameVectors.h"
#include "Module1.h"

#include <gtest/gtest.h>

#include <optional>

using namespace kv27;

namespace {

// A parse failure is reported against the text, and an empty buffer is returned so the calling
// test can go on.
Bytes Hex(std::string_view text) {
    auto b = GetByteArrForHexString(text);
    EXPECT_TRUE(b.has_value()) << text;
    return b.value_or(Bytes{});
}

TEST(Codec, EdgeCases) {
    struct Case {
        const char* name;
        const char* input;     // frame text given to the codec
        const char* expected;  // GetHEXString of the result
    };
    // Parsing and re-printing: what arrives is what was meant.
    const Case parse[] = {
        {"plain", "01 03 00 28 00 01", "01 03 00 28 00 01"},
        {"one space before and after", " 01 06 ", "01 06"},
        {"many outer spaces", "   0A FF   ", "0A FF"},
        {"lower case", "0a ff", "0A FF"},
        {"single digits", "1 3 A", "01 03 0A"},
        {"leading zeros", "001 0FF", "01 FF"},
        {"empty text", "", ""},
        {"only spaces", "    ", ""},
    };
    // Every case here must parse. Outer spaces are trimmed, short or zero-padded digit groups each
    // become one byte, and empty or all-space text gives no bytes.
    for (const auto& c : parse) {
        SCOPED_TRACE(c.name);
        const auto b = GetByteArrForHexString(c.input);
        ASSERT_TRUE(b.has_value());
        EXPECT_EQ(GetHEXString(*b), c.expected);
    }

    const Case build[] = {
        {"temperature channel 1", "01 03 00 28 00 01", "01 03 00 28 00 01 04 02"},
        {"outer spaces ignored", " 01 03 00 28 00 01 ", "01 03 00 28 00 01 04 02"},
        {"probe", "00 03 00 00 00 05", "00 03 00 00 00 05 84 18"},
    };
    // The CRC of "01 03 00 28 00 01" is appended as 04 then 02, low byte first, matching lo and hi
    // in GetCrcSplitsLowAndHigh.
    for (const auto& c : build) {
        SCOPED_TRACE(c.name);
        const auto frame = BuildRequestFrame(c.input);
        ASSERT_TRUE(frame.has_value());
        EXPECT_EQ(GetHEXString(*frame), c.expected);
    }

    EXPECT_EQ(GetHEXString(Bytes{0x0A, 0xFF}), "0A FF");
    // Two bytes print as five characters, with no trailing space after the last byte.
    EXPECT_EQ(GetHEXString(Bytes{0x0A, 0xFF}).size(), 5u);
    EXPECT_EQ(GetHEXString(Bytes{}), "");
}

TEST(Codec, RefusedTexts) {
    struct Case {
        const char* input;
        HexTextResult result;
        std::size_t badPiece;
    };
    // badPiece counts space-separated pieces from 0, so in "01  03" the empty piece between the
    // two spaces is number 1. A digit run too long for a byte is reported as AboveFF rather than
    // wrapping round.
    const Case cases[] = {
        {"01  03", HexTextResult::EmptyPiece, 1},
        {"01 03 ", HexTextResult::Ok, 0},  // trailing spaces are trimmed, not an empty piece
        {"01 G3", HexTextResult::NotHex, 1},
        {"0x01", HexTextResult::NotHex, 0},
        {"01 -1", HexTextResult::NotHex, 1},
        {"01 +1", HexTextResult::NotHex, 1},
        {"01\t03", HexTextResult::NotHex, 0},
        {"01 03,", HexTextResult::NotHex, 1},
        {"100", HexTextResult::AboveFF, 0},
        {"01 FFFFFFFFFFFFFFFFFFFFFFFF01", HexTextResult::AboveFF, 1},
        {"01 1FFZ", HexTextResult::NotHex, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        // The output starts as 0xEE and the bad index as 99, so any write by a refusing parse
        // shows up.
        Bytes out{0xEE};
        std::size_t bad = 99;
        EXPECT_EQ(ParseHexText(c.input, ' ', out, &bad), c.result);
        // For accepted text, only the result is checked.
        if (c.result == HexTextResult::Ok) continue;
        EXPECT_EQ(bad, c.badPiece);
        EXPECT_EQ(out, Bytes{0xEE}) << "refused text must leave the output alone";
        EXPECT_FALSE(GetByteArrForHexString(c.input).has_value());
        EXPECT_FALSE(BuildRequestFrame(c.input).has_value()) << "nothing may be built to send";
    }
    // Nothing to send is not a frame either.
    EXPECT_FALSE(BuildRequestFrame("").has_value());
    EXPECT_FALSE(BuildRequestFrame("   ").has_value());
}

TEST(Codec, OtherDelimiter) {
    const auto b = GetByteArrForHexString("01,03,FF", ',');
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(*b, (Bytes{0x01, 0x03, 0xFF}));
}

TEST(Codec, CheckCrc) {
    const Bytes reply = Hex("01 03 02 00 FA 38 07");
    EXPECT_TRUE(CheckCRC(reply, 7));
    // Any single changed byte, at any position and by any amount, is caught.
    for (std::size_t pos = 0; pos < reply.size(); ++pos) {
        for (int delta = 1; delta < 256; ++delta) {
            Bytes changed = reply;
            changed[pos] = static_cast<std::uint8_t>(changed[pos] + delta);
            ASSERT_FALSE(CheckCRC(changed, 7)) << "pos " << pos << " delta " << delta;
        }
    }
    // Too short to hold a CRC, or asked to look beyond the data.
    EXPECT_FALSE(CheckCRC(Hex("FF FF"), 2));
    EXPECT_FALSE(CheckCRC(Hex("00 00"), 2));  // 2 bytes whose "CRC" of nothing would be FF FF
    EXPECT_FALSE(CheckCRC(Bytes{}, 0));
    // A count larger than the buffer is refused rather than read past the end.
    EXPECT_FALSE(CheckCRC(reply, 8));
    // Only the first Nums bytes count.
    Bytes longer = reply;
    longer.push_back(0x55);
    // The trailing 0x55 lies outside the first 7 bytes, so the check still passes. Counting 8
    // bytes moves the CRC position onto 38 07 55 and fails.
    EXPECT_TRUE(CheckCRC(longer, 7));
    EXPECT_FALSE(CheckCRC(longer, 8));
}

TEST(Codec, GetCrcSplitsLowAndHigh) {
    std::uint8_t lo = 0, hi = 0;
    const Bytes b = Hex("01 03 00 28 00 01");
    GetCRC(b, b.size(), lo, hi);
    EXPECT_EQ(lo, 0x04);
    EXPECT_EQ(hi, 0x02);
    GetCRC(b, 0, lo, hi);  // initial value of an empty run
    EXPECT_EQ(lo, 0xFF);
    EXPECT_EQ(hi, 0xFF);
    EXPECT_EQ(Crc16(b, 100), Crc16(b, b.size())) << "a count past the end stops at the end";
}

TEST(Codec, SharedVectors) {
    const auto rows = LoadFrameVectors();
    // At least 30 rows are required, so a missing vector file, which loads as no rows, fails
    // instead of passing with nothing checked.
    ASSERT_GE(rows.size(), 30u) << FrameVectorsPath();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const auto frame = BuildRequestFrame(row.text);
        ASSERT_TRUE(frame.has_value());
        EXPECT_EQ(GetHEXString(*frame), row.frame);
        const Bytes given = Hex(row.frame);
        EXPECT_TRUE(CheckCRC(given, given.size()));
    }
}

TEST(Codec, ParseHex16) {
    struct Case {
        const char* text;
        std::optional<std::uint16_t> value;
    };
    // Accepted: an optional 0x or 0X prefix, one to four hex digits, and spaces around them.
    // Refused: no digits, a fifth digit, inner spaces, a sign, a bad digit or a suffix.
    const Case cases[] = {
        {"0x1234", 0x1234},      {"0X55aa", 0x55AA},   {"A55A", 0xA55A},       {" 0x0001 ", 0x0001},
        {"F", 0x000F},           {"", std::nullopt},   {"0x", std::nullopt},   {"0x12345", std::nullopt},
        {"12 34", std::nullopt}, {"-1", std::nullopt}, {"0xG1", std::nullopt}, {"1234h", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseHex16(c.text), c.value);
    }
}

}  // namespace
