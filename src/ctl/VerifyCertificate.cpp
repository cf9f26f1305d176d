// kv27-ctl certificate verify: does a certificate's PDF still hold the data
// its record was sealed with? Part of Program: its records and exit statuses.

#include "VerifyCertificate.h"

#include "calib/CertificateData.h"
#include "records/Journal.h"

#include <QCryptographicHash>
#include <QFile>

namespace ctl {
namespace {

// A certificate is a few pages: anything far larger is not one of ours.
constexpr qint64 kLargestPdf = 64LL * 1024 * 1024;

}  // namespace

Exit CertificateCommand::VerifyCertificate() {
    const QString path = QString::fromStdString(o_.file);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Fail(Exit::Failure, QStringLiteral("%1: %2").arg(path, file.errorString()));
    // An oversized file is refused before readAll would load it into memory.
    if (file.size() > kLargestPdf)
        return Fail(Exit::ReadBackDiffers, QStringLiteral("%1: not a certificate of this tool").arg(path));
    QJsonObject data;
    QString printed;
    if (!calib::ReadXmp(file.readAll(), data, printed))
        return Fail(
            Exit::ReadBackDiffers,
            QStringLiteral("%1: holds no certificate data of this tool (altered, or not one of its certificates)")
                .arg(path));
    const QString number = data.value(QStringLiteral("number")).toString();
    // The hash is recomputed from the embedded data; it must equal the hash printed with them, or
    // the data or the printed hash was changed.
    const QString computed = calib::Sha256Hex(data);
    if (computed != printed)
        return Fail(Exit::ReadBackDiffers,
                    QStringLiteral("certificate %1: its data do not match its SHA-256 (altered)").arg(number));

    records::Journal journal;
    // The code starts as Done and ReadRecords replaces it on failure. The if-initializer keeps it
    // scoped to this check.
    if (Exit code = Exit::Done; !ReadRecords(journal, code)) return code;
    records::HistoryFilter filter;
    filter.kind = records::Kind::Calibration;
    filter.serial = data.value(QStringLiteral("serial")).toString();
    // A serial number decides the search when present; only without one does the module id narrow
    // it.
    if (filter.serial.isEmpty()) filter.moduleId = data.value(QStringLiteral("module_id")).toInt();
    QString why;
    const auto found = journal.History(filter, why);
    if (!found) return Fail(Exit::Failure, QStringLiteral("records: %1").arg(why));
    // The first calibration record with this certificate number decides the outcome: its kept hash
    // must equal the computed one. Later records with the same number are not looked at.
    for (const records::Record& r : *found) {
        if (r.details.value(QStringLiteral("certificate_number")).toString() != number) continue;
        const QString kept = r.details.value(QStringLiteral("sha256")).toString();
        if (kept != computed)
            return Fail(Exit::ReadBackDiffers,
                        QStringLiteral("certificate %1: does not match its record %2 (SHA-256 %3 kept, %4 on the "
                                       "certificate)")
                            .arg(number, r.uuid, kept, computed));
        printer_.Line(
            QStringLiteral("certificate %1 matches its record %2 (SHA-256 %3)").arg(number, r.uuid, computed));
        return Exit::Done;
    }
    // No calibration record carries this number, which counts as a mismatch rather than an I/O
    // failure.
    return Fail(Exit::ReadBackDiffers, QStringLiteral("certificate %1: no record of it").arg(number));
}

}  // namespace ctl
