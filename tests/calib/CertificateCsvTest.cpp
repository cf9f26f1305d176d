/*
 * Checks the CSV export of a calibration record. A sample record has one point and two chosen
 * channels: one trimmed and passing, one failing. From it the tests check the file base name, the
 * ISO time with offset, the header, one row per point and the overall pass rule.
 */
#include "calib/CertificateCsv.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace calib;

namespace {

// Builds a Reading from a reference and a mean in tenths, with its other two fields fixed at 0 and
// 30.
Reading At(std::int16_t reference, double mean) { return {reference, mean, 0, 30}; }

// One point at the current temperature: channel 2 trimmed and passing,
// channel 4 beyond the register.
CalibrationRecord Sample() {
    CalibrationRecord r;
    r.moduleId = 4660;
    r.station = 1;
    r.port = QStringLiteral("COM3");
    r.baud = 9600;
    r.lineSettings = QStringLiteral("8-N-1");
    // The fixed UTC+8 offset makes the expected time read +08:00, and the base name uses the local
    // 20261214-130509.
    r.when = QDateTime(QDate(2026, 12, 14), QTime(13, 5, 9), QTimeZone(8 * 3600));
    // The technician's name holds a comma and quotes, so the row must quote the field and double
    // each inner quote.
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
    r.settings.toleranceTenths = 2;
    Point p;
    p.nominalTenths = 250;
    p.asLeftTaken = true;
    // Channel indices are zero-based: index 1 fills the ch2 columns and index 3 the ch4 columns,
    // while indices 0 and 2 stay unset and print as left out.
    p.channels[1].asFound = At(250, 257.0);
    p.channels[1].asLeft = At(250, 250.5);
    p.channels[3].asFound = At(-200, 0.0);
    p.channels[3].asLeft = At(-200, 0.0);
    r.points.push_back(p);
    r.channels[1].chosen = true;
    r.channels[1].adjustment = {Action::Adjust, 0, 7, 0, -7, -7};
    r.channels[1].offsetAfterTenths = -7;
    r.channels[1].conclusion = Conclusion::Pass;
    r.channels[3].chosen = true;
    // An error of 200 tenths lies beyond the offset register, so the expected row shows 0.3 in
    // both offset columns: the channel keeps its offset.
    r.channels[3].adjustment = {Action::OutOfRange, 0, 200, 3, -197, 3};
    r.channels[3].offsetAfterTenths = 3;
    r.channels[3].conclusion = Conclusion::Fail;
    return r;
}

TEST(CalibCsv, OnePointIsOneRowUnderTheHeader) {
    const CalibrationRecord r = Sample();
    EXPECT_EQ(CertificateBaseName(r), QStringLiteral("kv27-calib-4660-20261214-130509"));
    EXPECT_EQ(IsoWithOffset(r.when), QStringLiteral("2026-12-14T13:05:09+08:00"));
    EXPECT_EQ(IsoWithOffset(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), QTimeZone::utc())),
              QStringLiteral("2026-01-02T03:04:05+00:00"));
    EXPECT_EQ(IsoWithOffset(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), QTimeZone(-(3 * 3600 + 1800)))),
              QStringLiteral("2026-01-02T03:04:05-03:30"));
    const QString header = CsvHeader();
    const QStringList rows = CsvRows(r);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_TRUE(header.startsWith(QStringLiteral("module_id,station,port,baud,line,time,technician,")));
    EXPECT_TRUE(header.endsWith(QStringLiteral("ch4_as_left_c,ch4_left_error_c,ch4_result")));
    // Traced for ch2: reference 250 gives 25.0, and as-found 257.0 gives 25.70, an error of 0.70.
    // The offset goes from 0.0 to -0.7, and as-left 25.05 has an error of 0.05. In the record
    // columns the 30000 ms window shows as 30, spread and tolerance are in °C, and the result is
    // fail because ch4 fails.
    EXPECT_EQ(rows[0],
              QStringLiteral("4660,1,COM3,9600,8-N-1,2026-12-14T13:05:09+08:00,\"Li, \"\"Wei\"\"\",PT100 ref,C-17,"
                             "23.5 C,30,0.1,0.2,fail,"
                             ",,,,,,,left out,"
                             "25.0,25.70,0.70,0.0,-0.7,25.05,0.05,pass,"
                             ",,,,,,,left out,"
                             "-20.0,0.00,20.00,0.3,0.3,0.00,20.00,fail"));
    // As many fields as columns, once the quoted comma is counted as text.
    EXPECT_EQ(header.count(QLatin1Char(',')) + 1, rows[0].count(QLatin1Char(',')) - 1 + 1);
}

// Several points: a row each, the as left empty where it was not taken; the
// files are named by the certificate's number.
TEST(CalibCsv, SeveralPointsAreARowEach) {
    CalibrationRecord r = Sample();
    r.certificateNumber = QStringLiteral("KV27-4660-20261214-130509-nosn");
    Point second = r.points.front();
    second.nominalTenths = 500;
    second.asLeftTaken = false;
    r.points.push_back(second);
    EXPECT_EQ(CertificateBaseName(r), r.certificateNumber);
    const QStringList rows = CsvRows(r);
    ASSERT_EQ(rows.size(), 2);
    // The ch2 reference column still reads 25.0, taken from the copied reading rather than the new
    // nominal, and both as-left columns are empty.
    EXPECT_TRUE(rows[1].contains(QStringLiteral(",25.0,25.70,0.70,0.0,-0.7,,,pass,"))) << rows[1].toStdString();
}

TEST(CalibCsv, PassesOnlyWhenEveryChannelTakingPartPasses) {
    CalibrationRecord r = Sample();
    EXPECT_FALSE(r.Passed());
    // Resetting the failing channel leaves only the passing one taking part.
    r.channels[3] = {};
    EXPECT_TRUE(r.Passed());
    r.channels[1] = {};
    EXPECT_FALSE(r.Passed()) << "nothing calibrated is no pass";
}

}  // namespace
