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

QString Tenths(const std::optional<std::int16_t>& tenths) { return tenths ? Degrees(*tenths) : QString(); }
QString Mean(const std::optional<double>& tenths) { return tenths ? MeanDegrees(*tenths) : QString(); }

QString Word(Outcome outcome) {
    switch (outcome) {
        case Outcome::Pass: return QStringLiteral("pass");
        case Outcome::Fail: return QStringLiteral("fail");
        case Outcome::LeftOut: break;
    }
    return QStringLiteral("left out");
}

}  // namespace

QString CertificateBaseName(const CalibrationRecord& record) {
    return QStringLiteral("kv27-calib-%1-%2").arg(record.moduleId).arg(platform::FileStamp(record.when));
}

QString CsvPathBeside(const QString& pdfPath) {
    const QFileInfo info(pdfPath);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".csv"));
}

bool WriteCertificateCsv(const CalibrationRecord& record, const QString& path, QString& error) {
    QFile file(path);
    const QByteArray text = (CsvHeader() + QLatin1Char('\n') + CsvRow(record) + QLatin1Char('\n')).toUtf8();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size() || !file.flush()) {
        error = file.errorString();
        return false;
    }
    return true;
}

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

QString CsvRow(const CalibrationRecord& r) {
    QStringList fields = {QString::number(r.moduleId),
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
                          Degrees(r.toleranceTenths),
                          r.Passed() ? QStringLiteral("pass") : QStringLiteral("fail")};
    for (const ChannelRecord& c : r.channels) {
        const bool in = c.referenceTenths.has_value();
        fields << Tenths(c.referenceTenths) << Mean(c.asFoundTenths) << Mean(c.asFoundErrorTenths)
               << (in ? Degrees(c.offsetBeforeTenths) : QString()) << (in ? Tenths(c.offsetAfterTenths) : QString())
               << Mean(c.asLeftTenths) << Mean(c.asLeftErrorTenths) << Word(c.outcome);
    }
    return platform::CsvRow(fields);
}

}  // namespace calib
