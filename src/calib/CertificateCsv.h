#pragma once

// The certificate as data: one CSV header and one row per point, for a
// spreadsheet or a quality system, and the name both files carry.

#include "Points.h"

#include <QString>
#include <QStringList>

namespace calib {

// One point: kv27-calib-<module ID>-<yyyyMMdd-HHmmss>, from the record's ID
// and time, as the single-point trim has always named it; several: the
// certificate's number.
QString CertificateBaseName(const CalibrationRecord& record);

// Fixed English column names and words, so that a program reading the rows
// does not depend on the interface's language. No line break at the end.
// A row per point: the run, then per channel its figures at that point.
QString CsvHeader();
QStringList CsvRows(const CalibrationRecord& record);

// The CSV file that goes beside a certificate's PDF: its name with .csv.
QString CsvPathBeside(const QString& pdfPath);
// Writes the header and the record's rows into `path`, replacing what was
// there; false with the reason when the file cannot be written.
bool WriteCertificateCsv(const CalibrationRecord& record, const QString& path, QString& error);

// The time with its offset from UTC: 2026-12-14T13:05:09+08:00.
QString IsoWithOffset(const QDateTime& when);

}  // namespace calib
