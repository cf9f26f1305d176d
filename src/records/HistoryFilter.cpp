/*
 * Builds the history SELECT from a filter. Each set field adds one placeholder condition and
 * appends its value to `bound` in the same order. A separate function turns the tool's date or
 * date-time text into UTC bounds.
 */
#include "HistoryFilter.h"

#include "RecordRows.h"

#include <QStringList>

namespace records {

QString HistoryFilter::Query(Dialect dialect, QVariantList& bound) const {
    QStringList where;
    const auto add = [&](const QString& condition, const QVariant& value) {
        where << condition;
        bound << value;
    };
    if (!serial.isEmpty()) add(QStringLiteral("serial = ?"), serial);
    if (moduleId) add(QStringLiteral("module_id = ?"), *moduleId);
    if (station) add(QStringLiteral("station = ?"), *station);
    if (kind) add(QStringLiteral("kind = ?"), KindName(*kind));
    // Both time bounds are passed as UtcText's fixed-width UTC text, whose string order follows
    // time order.
    if (since.isValid()) add(QStringLiteral("at >= ?"), UtcText(since));
    if (until.isValid()) add(QStringLiteral("at < ?"), UtcText(until));
    QString q = QStringLiteral("SELECT %1 FROM records").arg(RecordRows::Select(dialect));
    if (!where.isEmpty()) q += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    // uuid breaks ties between records at the same instant, so repeated queries list them in the
    // same order.
    return q + QStringLiteral(" ORDER BY at DESC, uuid DESC");
}

QDateTime ParseBound(const QString& text, bool end) {
    const QString t = text.trimmed();
    const QDate day = QDate::fromString(t, Qt::ISODate);
    // Only a bare 10-character date is taken as a local day: with `end`, 2026-12-14 gives local
    // midnight starting the 15th, so an exclusive `until` covers all of the 14th.
    if (day.isValid() && t.size() == 10) return QDateTime(end ? day.addDays(1) : day, QTime(0, 0)).toUTC();
    QDateTime at = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!at.isValid()) at = QDateTime::fromString(t, Qt::ISODate);
    return at.isValid() ? at.toUTC() : QDateTime();
}

}  // namespace records
