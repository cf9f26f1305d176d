/*
 * Turns a calibration record into CSV: a header of fixed column names, then one row per point that
 * repeats the run's fields and adds eight fields for each of the four channels. CsvHeader and
 * CsvRows must stay in step, column for column. WriteCertificateCsv joins the two with newlines
 * and writes the UTF-8 bytes in one go. CertificateBaseName and CsvPathBeside give the file names,
 * and IsoWithOffset gives the time written in each row.
 */
#include "CertificateCsv.h"

#include "platform/CsvField.h"
#include "platform/LocalTime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdlib>

namespace calib {
namespace {

// An absent value gives an empty field, so a channel left out keeps its columns but they hold
// nothing.
QString Tenths(const std::optional<std::int16_t>& tenths) { return tenths ? Degrees(*tenths) : QString(); }
QString Mean(const std::optional<double>& tenths) { return tenths ? MeanDegrees(*tenths) : QString(); }

// Pass and Fail return their own words; LeftOut, and any other value, falls through to "left out".
QString Word(Conclusion conclusion) {
    switch (conclusion) {
        case Conclusion::Pass: return QStringLiteral("pass");
        case Conclusion::Fail: return QStringLiteral("fail");
        case Conclusion::LeftOut: break;
    }
    return QStringLiteral("left out");
}

}  // namespace

// With more than one point the certificate's number names the files; with one point or none, the
// module ID and a file stamp of the record's time do.
QString CertificateBaseName(const CalibrationRecord& record) {
    if (record.points.size() > 1) return record.certificateNumber;
    return QStringLiteral("kv27-calib-%1-%2").arg(record.moduleId).arg(platform::FileStamp(record.when));
}

// completeBaseName drops only the last suffix, so /out/a.b.pdf gives /out/a.b.csv, in the PDF's
// own directory.
QString CsvPathBeside(const QString& pdfPath) {
    const QFileInfo info(pdfPath);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".csv"));
}

// The whole text is built before the file is opened. Success needs the open, a write of every byte
// and the flush; on any failure the error is the file's own errorString.
bool WriteCertificateCsv(const CalibrationRecord& record, const QString& path, QString& error) {
    QFile file(path);
    QString lines = CsvHeader() + QLatin1Char('\n');
    for (const QString& row : CsvRows(record)) lines += row + QLatin1Char('\n');
    const QByteArray text = lines.toUtf8();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size() || !file.flush()) {
        error = file.errorString();
        return false;
    }
    return true;
}

// offsetFromUtc is in seconds, and its absolute value in whole minutes is split into hours and
// minutes, each padded to two digits: +28800 s gives 480 minutes, so +08:00; -19800 s gives 330
// minutes, so -05:30.
QString IsoWithOffset(const QDateTime& when) {
    // Spelled out also at UTC itself ("+00:00", not "Z"): a reader compares like with like.
    const int offset = when.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return when.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
           QStringLiteral("%1%2:%3")
               .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// Fourteen run columns, then eight names for each channel from ch1_ to ch4_, 46 columns in all;
// CsvRows appends its fields in exactly this order.
QString CsvHeader() {
    QStringList columns = {
        QStringLiteral("module_id"),   QStringLiteral("station"),    QStringLiteral("port"),
        QStringLiteral("baud"),        QStringLiteral("line"),       QStringLiteral("time"),
        QStringLiteral("technician"),  QStringLiteral("instrument"), QStringLiteral("instrument_certificate"),
        QStringLiteral("ambient"),     QStringLiteral("window_s"),   QStringLiteral("spread_c"),
        QStringLiteral("tolerance_c"), QStringLiteral("result")};
    for (int ch = 1; ch <= 4; ++ch) {
        for (const char* name : {"reference_c", "as_found_c", "found_error_c", "offset_before_c", "offset_after_c",
                                 "as_left_c", "left_error_c", "result"})
            columns << QStringLiteral("ch%1_%2").arg(ch).arg(QLatin1String(name));
    }
    return platform::CsvRow(columns);
}

QStringList CsvRows(const CalibrationRecord& r) {
    // The run's fields are the same on every row, and each point copies them. The window is
    // divided as a double, so 1500 ms is written 1.5. The result is the whole record's, not the
    // point's.
    const QStringList run = {QString::number(r.moduleId),
                             QString::number(r.station),
                             r.port,
                             QString::number(r.baud),
                             r.lineSettings,
                             IsoWithOffset(r.when),
                             r.attestation.technician,
                             r.attestation.instrument,
                             r.attestation.instrumentCertificate,
                             r.attestation.ambient,
                             QString::number(r.windowMs / 1000.0),
                             Degrees(r.spreadTenths),
                             Degrees(r.settings.toleranceTenths),
                             r.Passed() ? QStringLiteral("pass") : QStringLiteral("fail")};
    QStringList rows;
    for (const Point& p : r.points) {
        QStringList fields = run;
        for (std::size_t ch = 0; ch < p.channels.size(); ++ch) {
            const PointChannel& pc = p.channels[ch];
            const ChannelSummary& c = r.channels[ch];
            // A channel counts at this point only when it is chosen for the run and had a
            // reference at the as-found visit. Only then are its offsets written, and its as-left
            // figures only when this point was also visited as left. The reference, the as-found
            // mean, its error and the conclusion are written in every case.
            const bool in = c.chosen && pc.asFound.referenceTenths.has_value();
            const bool left = in && p.asLeftTaken;
            fields << Tenths(pc.asFound.referenceTenths) << Mean(pc.asFound.meanTenths)
                   << Mean(pc.asFound.ErrorTenths()) << (in ? Degrees(c.adjustment.currentOffsetTenths) : QString())
                   << (in ? Tenths(c.offsetAfterTenths) : QString()) << (left ? Mean(pc.asLeft.meanTenths) : QString())
                   << (left ? Mean(pc.asLeft.ErrorTenths()) : QString()) << Word(c.conclusion);
        }
        rows << platform::CsvRow(fields);
    }
    return rows;
}

}  // namespace calib
