// A reference reading as the calibration window and kv27-ctl take it.
#include "Reference.h"

#include <gtest/gtest.h>

namespace {

// Values are kept as signed 16-bit tenths, so 3276.7 and -3276.8 are the limits. A second decimal
// is refused rather than rounded, and so are a bare leading or trailing dot, a plus sign, an
// exponent and a comma.
TEST(Reference, DegreesWithAtMostOneDecimalNeverRounded) {
    struct Case {
        const char* text;
        std::optional<std::int16_t> tenths;
    };
    const Case cases[] = {
        {"25.0", 250},   {"-20", -200}, {" 0.5 ", 5},   {"3276.7", 32767}, {"-3276.8", -32768},
        {"1200", 12000}, {"12.34", {}}, {"3276.8", {}}, {"12345", {}},     {".5", {}},
        {"5.", {}},      {"+5", {}},    {"1e2", {}},    {"2,5", {}},       {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(kv27::ReadReference(c.text), c.tenths) << '"' << c.text << '"';
}

// The text must hold exactly four comma fields. Too few, too many, all empty, a bad field or empty
// text is refused, and the array is left untouched.
TEST(Reference, FourFieldsAnEmptyOneLeavesItsChannelOut) {
    std::array<std::optional<std::int16_t>, 4> refs{};
    ASSERT_TRUE(kv27::ReadReferences("25.0,-20.0,,0", refs));
    EXPECT_EQ(refs, (std::array<std::optional<std::int16_t>, 4>{250, -200, std::nullopt, 0}));
    for (const char* bad : {"25,,", "25,,,,", ",,,", "25,x,,", ""}) {
        auto kept = refs;
        EXPECT_FALSE(kv27::ReadReferences(bad, kept)) << bad;
        EXPECT_EQ(kept, refs) << "left as it was";
    }
}

}  // namespace
