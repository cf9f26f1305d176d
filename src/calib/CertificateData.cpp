/*
 * Builds a record's certified data as a JSON object, its compact text and that text's SHA-256, and
 * carries the data and hash into and out of an XMP packet. Seal sets the certificate number before
 * hashing, because CertifiedData puts that number into what is hashed. ReadXmp finds the packet's
 * data and hash by a plain byte search. It therefore works on a whole PDF file's bytes, as long as
 * the packet text sits in them uncompressed.
 */
#include "CertificateData.h"

#include "CertificateCsv.h"
#include "PointsJson.h"

#include <QCryptographicHash>
#include <QJsonDocument>

namespace calib {
namespace {

const QByteArray kDataOpen = QByteArrayLiteral("<kv27:data>");
const QByteArray kDataClose = QByteArrayLiteral("</kv27:data>");
const QByteArray kHashOpen = QByteArrayLiteral("<kv27:sha256>");
const QByteArray kHashClose = QByteArrayLiteral("</kv27:sha256>");

// Finds the first open marker and the first close marker after it. When either is missing, found
// is false and the result is empty; any later pairs are ignored.
QByteArray Between(const QByteArray& bytes, const QByteArray& open, const QByteArray& close, bool& found) {
    const qsizetype from = bytes.indexOf(open);
    const qsizetype to = from < 0 ? -1 : bytes.indexOf(close, from + open.size());
    found = from >= 0 && to >= 0;
    return found ? bytes.mid(from + open.size(), to - from - open.size()) : QByteArray();
}

}  // namespace

// Characters other than letters, digits and '-' are dropped from the serial, so "SN 12/3" gives
// "SN123"; a serial with nothing left becomes "nosn".
QString CertificateNumber(const CalibrationRecord& r) {
    QString serial;
    for (const QChar c : r.serial)
        if (c.isLetterOrNumber() || c == QLatin1Char('-')) serial += c;
    // The first arg fills %1; the two-string arg then fills %2 and %3 together.
    return QStringLiteral("KV27-%1-%2-%3")
        .arg(r.moduleId)
        .arg(r.when.toString(QStringLiteral("yyyyMMdd-HHmmss")), serial.isEmpty() ? QStringLiteral("nosn") : serial);
}

// Starts from the points' JSON and adds the run and attestation keys on top of it; insert replaces
// any PointsJson key of the same name.
QJsonObject CertifiedData(const CalibrationRecord& r) {
    QJsonObject data = PointsJson(r);
    data.insert(QStringLiteral("number"), r.certificateNumber);
    data.insert(QStringLiteral("module_id"), r.moduleId);
    data.insert(QStringLiteral("serial"), r.serial);
    data.insert(QStringLiteral("station"), r.station);
    data.insert(QStringLiteral("line"), QStringLiteral("%1, %2, %3").arg(r.port).arg(r.baud).arg(r.lineSettings));
    data.insert(QStringLiteral("calibrated"), IsoWithOffset(r.when));
    data.insert(QStringLiteral("technician"), r.attestation.technician);
    data.insert(QStringLiteral("instrument"), r.attestation.instrument);
    data.insert(QStringLiteral("instrument_certificate"), r.attestation.instrumentCertificate);
    data.insert(QStringLiteral("ambient"), r.attestation.ambient);
    data.insert(QStringLiteral("laboratory"), r.attestation.laboratory);
    data.insert(QStringLiteral("laboratory_address"), r.attestation.laboratoryAddress);
    data.insert(QStringLiteral("authoriser"), r.attestation.authoriser);
    data.insert(QStringLiteral("authoriser_role"), r.attestation.authoriserRole);
    data.insert(QStringLiteral("window_s"), r.windowMs / 1000);
    // Tenths become degrees: a spread of 2 tenths gives 0.2.
    data.insert(QStringLiteral("spread"), r.spreadTenths / 10.0);
    data.insert(QStringLiteral("result"), r.Passed() ? QStringLiteral("pass") : QStringLiteral("fail"));
    return data;
}

// A QJsonObject keeps its keys sorted, and Compact leaves out whitespace, so equal objects give
// equal bytes and the same hash.
QByteArray CanonicalText(const QJsonObject& data) { return QJsonDocument(data).toJson(QJsonDocument::Compact); }

QString Sha256Hex(const QJsonObject& data) {
    return QString::fromLatin1(QCryptographicHash::hash(CanonicalText(data), QCryptographicHash::Sha256).toHex());
}

void Seal(CalibrationRecord& record) {
    record.certificateNumber = CertificateNumber(record);
    record.sha256 = Sha256Hex(CertifiedData(record));
}

// The packet's header and footer are fixed text. The data and the hash each sit on their own line
// between the kv27 markers that ReadXmp searches for.
QByteArray XmpPacket(const QJsonObject& data, const QString& sha256) {
    // Base64: the data's quotes and brackets need no escaping inside XML.
    return QByteArrayLiteral(
               "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
               "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
               "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
               "<rdf:Description rdf:about=\"\" xmlns:kv27=\"urn:kv27:certificate:1\">\n") +
           kDataOpen + CanonicalText(data).toBase64() + kDataClose + '\n' + kHashOpen + sha256.toLatin1() + kHashClose +
           QByteArrayLiteral("\n</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"r\"?>");
}

// Fails on a missing marker pair, on data that is not strict Base64, or on text that is not one
// JSON object. The hash is handed back as found, unchecked, and data and sha256 change only on
// success.
bool ReadXmp(const QByteArray& pdf, QJsonObject& data, QString& sha256) {
    bool found = false;
    const QByteArray encoded = Between(pdf, kDataOpen, kDataClose, found);
    if (!found) return false;
    const QByteArray hash = Between(pdf, kHashOpen, kHashClose, found);
    if (!found) return false;
    const auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return false;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(*decoded, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return false;
    data = doc.object();
    sha256 = QString::fromLatin1(hash);
    return true;
}

}  // namespace calib
