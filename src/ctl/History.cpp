// kv27-ctl history: the records of what was done to modules, newest first,
// from the plant database when the station has one, else from this PC.

#include "History.h"

#include "records/HistoryFilter.h"
#include "records/Journal.h"
#include "records/RecordCsv.h"

#include <QJsonObject>

#include <algorithm>
#include <array>

namespace ctl {
namespace {

// A missing value prints as "-", so a table cell is never empty: a station of 7 gives "7", and no
// station gives "-".
QString Cell(const std::optional<int>& v) { return v ? QString::number(*v) : QStringLiteral("-"); }

}  // namespace

// Answers --pending. A negative count from Journal::Pending means the local file cannot be read,
// and the run ends as a failure. JSON always writes the count and whether a plant database is set;
// without a plant, the table form names the local file instead of giving a count.
Exit HistoryCommand::PendingCount(records::Journal& journal) {
    const int pending = journal.Pending();
    if (pending < 0) return Fail(Exit::Failure, QStringLiteral("records: the local file cannot be read"));
    if (printer_.Mode() == Format::Json) {
        printer_.Write({{QStringLiteral("pending"), pending}, {QStringLiteral("plant"), journal.HasPlant()}});
    } else if (!journal.HasPlant()) {
        printer_.Line(QStringLiteral("no plant database is set: the records stay in %1").arg(journal.Local().Path()));
    } else {
        printer_.Line(QStringLiteral("%1 record(s) wait for the plant database").arg(pending));
    }
    return Exit::Done;
}

// Builds a filter from the options and reads the records. A --pending run stops there; otherwise
// the waiting records are copied to the plant first, and the matching ones are printed in the
// chosen format.
Exit HistoryCommand::History() {
    records::HistoryFilter filter;
    filter.serial = QString::fromStdString(o_.serial);
    filter.moduleId = o_.historyId;
    // Only a station given on the command line narrows the records; without --station, records
    // from every station are kept.
    if (o_.stationGiven) filter.station = o_.station;
    if (!o_.kind.empty()) filter.kind = records::KindFromName(QString::fromStdString(o_.kind));
    // Pairs each bound's text with the filter field it fills, so one loop parses both; the pointer
    // test `at == &filter.until` tells the loop which bound it is on. An empty text leaves its
    // bound unset.
    const std::array<std::pair<const std::string*, QDateTime*>, 2> bounds = {
        {{&o_.since, &filter.since}, {&o_.until, &filter.until}}};
    for (const auto& [text, at] : bounds) {
        if (text->empty()) continue;
        *at = records::ParseBound(QString::fromStdString(*text), at == &filter.until);
        if (!at->isValid())
            return Fail(Exit::Usage,
                        QStringLiteral("%1 %2: a date such as 2026-12-01 or a time such as "
                                       "2026-12-01T08:00")
                            .arg(at == &filter.until ? QStringLiteral("--until") : QStringLiteral("--since"),
                                 QString::fromStdString(*text)));
    }

    records::Journal journal;
    // When ReadRecords returns false, it has put the exit it chose in `code`.
    if (Exit code = Exit::Done; !ReadRecords(journal, code)) return code;
    // The count is taken before the Sync below, so it tells what waits now.
    if (o_.pending) return PendingCount(journal);
    // What waits goes first: the plant's history then holds this PC's too.
    journal.Sync();
    QString why;
    // An empty optional means the query failed, and `why` then holds the reason.
    const auto found = journal.History(filter, why);
    if (!found) return Fail(Exit::Failure, QStringLiteral("records: %1").arg(why));

    switch (printer_.Mode()) {
        case Format::Json:
            for (const records::Record& r : *found) {
                const QJsonObject o = records::ToJson(r);
                Fields fields;
                // One fixed key list gives every JSON line the same keys in the same order; a key
                // that ToJson did not set comes back from QJsonObject::value as undefined.
                for (const char* key :
                     {"time", "uuid", "kind", "serial", "id", "station", "result", "detail", "operator", "host",
                      "line_before", "line_after", "values_before", "values_after", "details", "program"})
                    fields.emplace_back(QString::fromLatin1(key), o.value(QLatin1String(key)));
                printer_.Write(fields);
            }
            break;
        case Format::Csv:
            printer_.Line(records::CsvHeader());
            for (const records::Record& r : *found) printer_.Line(records::CsvRow(r));
            break;
        case Format::Table: {
            // The header is row 0, so the column widths below count its names too.
            std::vector<QStringList> rows = {{QStringLiteral("time"), QStringLiteral("kind"), QStringLiteral("serial"),
                                              QStringLiteral("id"), QStringLiteral("station"),
                                              QStringLiteral("operator"), QStringLiteral("host"),
                                              QStringLiteral("result")}};
            for (const records::Record& r : *found)
                rows.push_back({records::UtcText(r.at), records::KindName(r.kind),
                                r.serial.isEmpty() ? QStringLiteral("-") : r.serial, Cell(r.moduleId), Cell(r.station),
                                r.operatorName, r.host, r.ResultText()});
            // Each column's width is its longest cell, header included: the 7-letter "station"
            // beside values "3" and "42" gives 7.
            std::vector<qsizetype> widths(rows.front().size(), 0);
            for (const QStringList& row : rows)
                for (qsizetype k = 0; k < row.size(); ++k)
                    widths[static_cast<std::size_t>(k)] = std::max(widths[static_cast<std::size_t>(k)], row[k].size());
            for (const QStringList& row : rows) {
                QString text;
                // Every cell but the last is padded to its column width plus two, so the columns
                // line up and no line ends in blanks; with a width of 7, "42" becomes "42"
                // followed by seven spaces.
                for (qsizetype k = 0; k < row.size(); ++k)
                    text +=
                        k + 1 == row.size() ? row[k] : row[k].leftJustified(widths[static_cast<std::size_t>(k)] + 2);
                printer_.Line(text);
            }
            // Only the table says that nothing matched; CSV prints just its header.
            if (found->empty()) Note(QStringLiteral("no records match"));
            break;
        }
    }
    return Exit::Done;
}

}  // namespace ctl
