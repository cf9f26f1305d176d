#pragma once

#include <QString>
#include <QStringList>

namespace platform {

// One CSV cell: as it stands, or quoted with its quotes doubled when it
// holds a comma, a quote or a line break.
QString CsvField(const QString& text);

// One CSV line of `cells`, each as CsvField writes it, without a line end:
// every CSV the programs write is made of these.
QString CsvRow(const QStringList& cells);

}  // namespace platform
