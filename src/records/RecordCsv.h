#pragma once

// Records as CSV, for a spreadsheet or a quality system: fixed English
// column names, one record a line, the JSON parts as JSON text.

#include "Record.h"

#include <QString>

namespace records {

QString CsvHeader();
QString CsvRow(const Record& r);

}  // namespace records
