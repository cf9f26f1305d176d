/*
 * Writes CSV cells and rows, quoting only those cells that hold a comma, quote or line break and
 * doubling their quotes, so that a"b becomes "a""b".
 */
#include "CsvField.h"

namespace platform {

QString CsvField(const QString& text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')) &&
        !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString CsvRow(const QStringList& cells) {
    QStringList fields;
    fields.reserve(cells.size());
    for (const QString& c : cells) fields << CsvField(c);
    return fields.join(QLatin1Char(','));
}

}  // namespace platform
