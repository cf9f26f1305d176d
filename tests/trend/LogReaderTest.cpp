// A trend log's values read back at and past what a register holds: a cell
// whose tenths do not fit is a bad line, however many digits it has, and
// never wraps around into a value the module could have sent.
#include "trend/LogReader.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(LogReader, ACellPastTheRegistersTenthsIsABadLineNeverAWrappedValue) {
    struct Case {
        const char* cell;
        std::optional<double> read;  // nullopt: the line is skipped
    } cases[] = {
        {"3276.7", 3276.7},
        {"-3276.8", -3276.8},
        {"3276", 3276.0},
        {"-3276", -3276.0},
        {"-0.0", 0.0},
        {"3276.8", std::nullopt},
        {"-3276.9", std::nullopt},
        {"3277", std::nullopt},
        {"-3277.0", std::nullopt},
        {"214748365.0", std::nullopt},   // ten times it is past 31 bits
        {"429496730.0", std::nullopt},   // ten times it wraps to 0.4 in 32 bits
        {"-429496730.0", std::nullopt},  // and to -0.4
        {"2147483647.9", std::nullopt},  // the largest int
        {"99999999999.9", std::nullopt},
    };
    for (const Case& c : cases) {
        QByteArray text = QByteArray("time,CH1_degC,CH2_degC,CH3_degC,CH4_degC\n2024-05-01T14:03:07.000+08:00,") +
                          c.cell + ",0.0,0.0,0.0\n";
        QBuffer buffer(&text);
        buffer.open(QIODevice::ReadOnly);
        trend::LogReader::Result read;
        QString error;
        ASSERT_TRUE(trend::LogReader::Read(buffer, "log.csv", read, error)) << c.cell << ": " << error.toStdString();
        EXPECT_EQ(read.skipped, c.read ? 0u : 1u) << c.cell;
        EXPECT_EQ(read.lines, c.read ? 1u : 0u) << c.cell;
        if (c.read) {
            ASSERT_EQ(read.samples.Count(), 1u) << c.cell;
            EXPECT_DOUBLE_EQ(read.samples.At(0).samples.Values(1)[0], *c.read) << c.cell;
        }
    }
}

}  // namespace
