#pragma once

// What a calibration's certificate certifies, as one
// canonical JSON text, and its SHA-256: printed on the certificate, embedded
// in its PDF (the XMP metadata, which PDF keeps uncompressed) and kept in the
// record, so that `certificate verify` can tell an altered certificate from
// the one that was issued.

#include "Points.h"

#include <QByteArray>
#include <QJsonObject>

namespace calib {

// KV27-<module ID>-<yyyyMMdd-HHmmss>-<serial or "nosn">: unique per module and second.
QString CertificateNumber(const CalibrationRecord& record);

// The module, the run, the rules and every result, with the certificate's number.
QJsonObject CertifiedData(const CalibrationRecord& record);
// The canonical text of the data (compact JSON, keys sorted) and its SHA-256 in hex.
QByteArray CanonicalText(const QJsonObject& data);
QString Sha256Hex(const QJsonObject& data);

// Fills in the number and the hash.
void Seal(CalibrationRecord& record);

// The XMP packet that carries the data and its hash in the PDF, and back:
// false when the bytes hold no such packet.
QByteArray XmpPacket(const QJsonObject& data, const QString& sha256);
bool ReadXmp(const QByteArray& pdf, QJsonObject& data, QString& sha256);

}  // namespace calib
