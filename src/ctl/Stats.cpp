// kv27-ctl --stats: the line's statistics, per station and in all.

#include "Stats.h"

#include "Printer.h"

#include "line/LinkStats.h"

#include <QDateTime>
#include <QJsonObject>

namespace ctl {

// Each row becomes one Fields list that is either written whole as JSON or rendered as a single
// text line; every row takes its own timestamp when it is built, so rows can differ by a few
// milliseconds.
void WriteStats(const line::LinkStats& stats, Printer& printer, const std::function<void(const QString&)>& note) {
    std::vector<line::StationRow> rows = stats.Rows();
    // The all-stations total is appended after every per-station row, so it is always printed
    // last.
    rows.push_back(stats.Total());
    for (const line::StationRow& row : rows) {
        // The line's total is the row of no one station.
        Fields fields{{QStringLiteral("time"), Printer::UtcTime(QDateTime::currentMSecsSinceEpoch())},
                      {QStringLiteral("event"), QStringLiteral("stats")},
                      {QStringLiteral("station"), row.total ? QJsonValue(QJsonValue::Null) : QJsonValue(row.station)},
                      {QStringLiteral("sent"), static_cast<qint64>(row.sent)},
                      {QStringLiteral("answered"), static_cast<qint64>(row.answered)},
                      {QStringLiteral("no_answer"), static_cast<qint64>(row.noAnswer)},
                      {QStringLiteral("bad_crc"), static_cast<qint64>(row.badCrc)},
                      {QStringLiteral("exception"), static_cast<qint64>(row.exception)},
                      {QStringLiteral("not_sent"), static_cast<qint64>(row.notSent)},
                      {QStringLiteral("not_an_answer"), static_cast<qint64>(row.notAnAnswer)}};
        // Only rows that carry a turnaround summary get the turnaround_ms object, so in JSON the
        // key is absent rather than null for the others.
        if (row.turnaround) {
            const line::TurnaroundSummary& t = *row.turnaround;
            fields.emplace_back(QStringLiteral("turnaround_ms"),
                                QJsonObject{{QStringLiteral("min"), static_cast<qint64>(t.min)},
                                            {QStringLiteral("median"), static_cast<qint64>(t.median)},
                                            {QStringLiteral("p95"), static_cast<qint64>(t.p95)},
                                            {QStringLiteral("max"), static_cast<qint64>(t.max)}});
        }
        // JSON writes the fields as one record and skips building the text line below.
        if (printer.Mode() == Format::Json) {
            printer.Write(fields);
            continue;
        }
        // Statistics go to standard error beside CSV, which must stay one table.
        QString line = QStringLiteral(
                           "stats %1: sent %2, answered %3, no answer %4, bad CRC %5, exception %6, "
                           "not sent %7, not an answer %8")
                           .arg(row.total ? QStringLiteral("all") : QString::number(row.station))
                           .arg(row.sent)
                           .arg(row.answered)
                           .arg(row.noAnswer)
                           .arg(row.badCrc)
                           .arg(row.exception)
                           .arg(row.notSent)
                           .arg(row.notAnAnswer);
        // The same four turnaround figures, in milliseconds, as a suffix of the text line.
        if (row.turnaround)
            line += QStringLiteral(", turnaround ms min %1 median %2 p95 %3 max %4")
                        .arg(row.turnaround->min)
                        .arg(row.turnaround->median)
                        .arg(row.turnaround->p95)
                        .arg(row.turnaround->max);
        // Outside CSV the text line goes through the printer like any other output line on
        // standard output.
        if (printer.Mode() == Format::Csv)
            note(line);
        else
            printer.Line(line);
    }
}

}  // namespace ctl
