// The times JSON lines carry: UTC, RFC 3339 with milliseconds, written by
// hand, so they must read exactly as Qt's own ISO text of the same moment.
#include "ctl/Printer.h"

#include <QDateTime>
#include <QJsonArray>

#include <cstdio>

#include <gtest/gtest.h>

namespace {

TEST(CtlPrinter, UtcTimeReadsAsQtsIsoTextWithMilliseconds) {
    constexpr qint64 kDay = 86400000;
    const qint64 cases[] = {
        0,                 // the epoch
        1,                 // one millisecond
        -1,                // the last millisecond before it
        -kDay - 1,         // a day and a millisecond before it
        951782400000 - 1,  // 2000-02-28, the last millisecond before the leap day
        951782400000,      // 2000-02-29
        1796962312345,     // 2026-12-11, an ordinary morning
        4107542399999,     // 2100-02-28, the last millisecond (no leap day in 2100)
        253402300799999,   // 9999-12-31, the last moment with four digits
        -62135596800000,   // 0001-01-01
        -62135596800001,   // the moment before: no year Qt writes
        253402300800000,   // 10000-01-01: neither
    };
    for (const qint64 ms : cases)
        EXPECT_EQ(ctl::Printer::UtcTime(ms), QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs))
            << ms;
    EXPECT_EQ(ctl::Printer::UtcTime(1796962312345), "2026-12-11T04:11:52.345Z");
}

// `read all` as a table: every value in one column, whether its line names a
// value or one channel of a list.
TEST(CtlPrinter, TableValuesStandInOneColumn) {
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    ctl::Printer printer(ctl::Format::Table, out);
    printer.Write({{QStringLiteral("station"), 1},
                   {QStringLiteral("stop_bits"), QStringLiteral("1")},
                   {QStringLiteral("offsets"), QJsonArray{0.5, -0.3}},
                   {QStringLiteral("temperatures"), QJsonArray{25.0, QJsonValue::Null}}});
    std::rewind(out);
    std::string text;
    for (int c; (c = std::fgetc(out)) != EOF;) text += static_cast<char>(c);
    std::fclose(out);
    EXPECT_EQ(text,
              "station           1\n"
              "stop_bits         1\n"
              "offsets CH1       0.5\n"
              "offsets CH2       -0.3\n"
              "temperatures CH1  25.0\n"
              "temperatures CH2  error\n");
}

}  // namespace
