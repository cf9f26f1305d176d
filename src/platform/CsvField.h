#pragma once

#include <QString>

namespace platform {

// One CSV cell: as it stands, or quoted with its quotes doubled when it
// holds a comma, a quote or a line break.
QString CsvField(const QString& text);

}  // namespace platform
