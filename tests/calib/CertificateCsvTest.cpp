#include "calib/CertificateCsv.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace calib;

namespace {

CalibrationRecord Sample() {
    CalibrationRecord r;
    r.moduleId = 4660;
    r.station = 1;
    r.port = QStringLiteral("COM3");
    r.baud = 9600;
    r.lineSettings = QStringLiteral("8-N-1");
    r.when = QDateTime(QDate(2026, 12, 14), QTime(13, 5, 9), QTimeZone(8 * 3600));
    r.attestation = {QStringLiteral("Li, \"Wei\""),
                     QStringLiteral("PT100 ref"),
                     QStringLiteral("C-17"),
                     QStringLiteral("23.5 C"),
                     {},
                     {},
                     {},
                     {}};
    r.windowMs = 30000;
    r.spreadTenths = 1;
    r.toleranceTenths = 2;
    r.channels[1] = {250, Verdict::Proposed, 257.0, 7.0, 0, std::int16_t{-7}, 250.5, 0.5, Outcome::Pass};
    r.channels[3] = {-200, Verdict::OutOfRange, 0.0, 200.0, 3, std::int16_t{3}, 0.0, 200.0, Outcome::Fail};
    return r;
}

TEST(CalibCsv, OneRowUnderTheHeader) {
    const CalibrationRecord r = Sample();
    EXPECT_EQ(CertificateBaseName(r), QStringLiteral("kv27-calib-4660-20261214-130509"));
    EXPECT_EQ(IsoWithOffset(r.when), QStringLiteral("2026-12-14T13:05:09+08:00"));
    EXPECT_EQ(IsoWithOffset(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), QTimeZone::utc())),
              QStringLiteral("2026-01-02T03:04:05+00:00"));
    EXPECT_EQ(IsoWithOffset(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), QTimeZone(-(3 * 3600 + 1800)))),
              QStringLiteral("2026-01-02T03:04:05-03:30"));
    const QString header = CsvHeader();
    const QString row = CsvRow(r);
    EXPECT_TRUE(header.startsWith(QStringLiteral("module_id,station,port,baud,line,time,technician,")));
    EXPECT_TRUE(header.endsWith(QStringLiteral("ch4_as_left_c,ch4_left_error_c,ch4_result")));
    EXPECT_EQ(row, QStringLiteral("4660,1,COM3,9600,8-N-1,2026-12-14T13:05:09+08:00,\"Li, \"\"Wei\"\"\",PT100 ref,C-17,"
                                  "23.5 C,30,0.1,0.2,fail,"
                                  ",,,,,,,left out,"
                                  "25.0,25.70,0.70,0.0,-0.7,25.05,0.05,pass,"
                                  ",,,,,,,left out,"
                                  "-20.0,0.00,20.00,0.3,0.3,0.00,20.00,fail"));
    // As many fields as columns, once the quoted comma is counted as text.
    EXPECT_EQ(header.count(QLatin1Char(',')) + 1, row.count(QLatin1Char(',')) - 1 + 1);
}

TEST(CalibCsv, PassesOnlyWhenEveryChannelTakingPartPasses) {
    CalibrationRecord r = Sample();
    EXPECT_FALSE(r.Passed());
    r.channels[3] = {};
    EXPECT_TRUE(r.Passed());
    r.channels[1] = {};
    EXPECT_FALSE(r.Passed()) << "nothing calibrated is no pass";
}

}  // namespace
