// kv27-ctl watch: the temperatures of one or more stations at a steady pace
// until interrupted.

#include "Watch.h"

#include "Values.h"
#include "trend/CsvRow.h"
#include "trend/PollSchedule.h"

#include <QDateTime>
#include <QJsonArray>

#include <vector>

namespace ctl {

Exit WatchCommand::Run() {
    std::vector<std::uint8_t> stations;
    // Listed stations take precedence; with none, the single o_.station is watched.
    for (int s : o_.stations) stations.push_back(static_cast<std::uint8_t>(s));
    if (stations.empty()) stations.push_back(static_cast<std::uint8_t>(o_.station));
    // One station's CSV is the trend's log as it always was; several name
    // the station on each line, as the trend's log of several does.
    const bool several = stations.size() > 1;
    if (printer_.Mode() == Format::Csv)
        printer_.Line(QString::fromStdString(several ? trend::CsvStationHeader() : trend::CsvHeader()));
    // made counts attempted readings, lost those without temperatures, and rounds the completed
    // rounds.
    long long made = 0, lost = 0, rounds = 0;
    Exit end = Exit::Done;
    bool over = false;
    // The schedule is fixed once at the start tick. Each wait asks it how long remains until the
    // slot of the next round number, given the current tick.
    const trend::PollSchedule schedule(platform::GetTickCount(), o_.intervalMs);
    // With no count set the loop runs until an interrupt or until a reading ends it.
    while (!over && !interrupted_ && (!o_.count || rounds < *o_.count)) {
        // A round reads every station in turn, each as soon as the one before has ended.
        for (std::size_t i = 0; i < stations.size() && !over; ++i) {
            const std::uint8_t station = stations[i];
            Exit code = Exit::Done;
            qint64 at = 0;
            const auto t = AskTemperatures(station, code, &at);
            // A failure that comes with an interrupt is the read cut short, not a lost reading: it
            // is neither counted nor printed, and the exit stays Done.
            if (interrupted_ && code == Exit::Failure) {
                over = true;
                break;
            }
            ++made;
            trend::Readings readings;
            // On success the temperatures are copied by position; on failure readings stays
            // default-constructed and is still written as a CSV line.
            if (t)
                for (std::size_t k = 0; k < t->size(); ++k) readings[k] = (*t)[k];
            else
                ++lost;
            if (printer_.Mode() == Format::Csv) {
                printer_.Line(QString::fromStdString(several ? trend::CsvStationLine(LocalAt(at), station, readings)
                                                             : trend::CsvRow(LocalAt(at), readings)));
            } else if (printer_.Mode() == Format::Json) {
                Fields fields = Head(station, at);
                if (t) {
                    QJsonArray list;
                    for (const auto& v : *t) list.append(Temperature(v));
                    fields.emplace_back(QStringLiteral("temperatures"), list);
                } else {
                    // The reason text is picked by the numeric Exit value, so codes without an
                    // entry print an empty error.
                    static const char* kWhy[] = {"",          "",          "", "",         "no answer",
                                                 "exception", "bad reply", "", "line lost"};
                    fields.emplace_back(QStringLiteral("error"), QString::fromLatin1(kWhy[static_cast<int>(code)]));
                }
                printer_.Write(fields);
            } else {
                QString line = QDateTime::fromMSecsSinceEpoch(at).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
                if (several) line += QStringLiteral("  %1").arg(static_cast<int>(station), 3);
                if (!t) line += QStringLiteral("  no reading");
                for (const auto& v : readings)
                    if (t) line += QStringLiteral("  ") + Printer::Tenths(Temperature(v)).rightJustified(7);
                printer_.Line(line);
            }
            // A lost line always ends the watch; in strict mode any missing reading does too, and
            // Say reports it and supplies the exit code.
            if (code == Exit::LineLost || (!t && o_.strict)) {
                end = Say(Reply{code, {}, 0, 0, 0}, station);
                over = true;
            }
        }
        if (over) break;
        ++rounds;
        // After the last counted round the loop stops without a final wait.
        if (o_.count && rounds >= *o_.count) break;
        // Rounds keep to their slots, as the window's watch does.
        WaitMs(schedule.MsUntil(static_cast<std::uint64_t>(rounds), platform::GetTickCount()));
    }
    // Outside JSON the totals go to standard error through Note, so CSV or table output on
    // standard output stays unbroken.
    if (printer_.Mode() == Format::Json)
        printer_.Write({{QStringLiteral("time"), Printer::UtcTime(QDateTime::currentMSecsSinceEpoch())},
                        {QStringLiteral("event"), QStringLiteral("watch_end")},
                        {QStringLiteral("readings"), made},
                        {QStringLiteral("lost"), lost}});
    else
        Note(QStringLiteral("watch: %1 readings, %2 lost").arg(made).arg(lost));
    return end;
}

}  // namespace ctl
