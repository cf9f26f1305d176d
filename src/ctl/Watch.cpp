// kv27-ctl watch: the temperatures at a steady pace until interrupted.

#include "Program.h"

#include "Values.h"
#include "trend/CsvLine.h"

#include <QDateTime>
#include <QJsonArray>

namespace ctl {

Exit Program::Watch() {
    const auto station = static_cast<std::uint8_t>(o_.station);
    if (printer_.Mode() == Format::Csv) printer_.Line(QString::fromStdString(trend::CsvHeader()));
    long long made = 0, lost = 0;
    Exit end = Exit::Done;
    const platform::Tick start = platform::GetTickCount();
    while (!interrupted_ && (!o_.count || made < *o_.count)) {
        Exit code = Exit::Done;
        qint64 at = 0;
        const auto t = AskTemperatures(station, code, &at);
        if (interrupted_ && code == Exit::Failure) break;
        ++made;
        trend::Readings readings;
        if (t)
            for (std::size_t i = 0; i < t->size(); ++i) readings[i] = (*t)[i];
        else
            ++lost;
        if (printer_.Mode() == Format::Csv) {
            printer_.Line(QString::fromStdString(trend::CsvLine(LocalAt(at), readings)));
        } else if (printer_.Mode() == Format::Json) {
            Fields fields = Head(station, at);
            if (t) {
                QJsonArray list;
                for (const auto& v : *t) list.append(Temperature(v));
                fields.emplace_back(QStringLiteral("temperatures"), list);
            } else {
                static const char* kWhy[] = {"", "", "", "", "no answer", "exception", "bad reply", "", "line lost"};
                fields.emplace_back(QStringLiteral("error"), QString::fromLatin1(kWhy[static_cast<int>(code)]));
            }
            printer_.Write(fields);
        } else {
            QString line = QDateTime::fromMSecsSinceEpoch(at).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
            if (!t) line += QStringLiteral("  no reading");
            for (const auto& v : readings)
                if (t) line += QStringLiteral("  ") + Printer::Tenths(Temperature(v)).rightJustified(7);
            printer_.Line(line);
        }
        if (code == Exit::LineLost) {
            end = Say(Reply{code, {}, 0, 0, 0}, station);
            break;
        }
        if (!t && o_.strict) {
            end = Say(Reply{code, {}, 0, 0, 0}, station);
            break;
        }
        if (o_.count && made >= *o_.count) break;
        // Readings keep to their slots: start + n × interval.
        const platform::Tick due =
            start + static_cast<platform::Tick>(made) * static_cast<platform::Tick>(o_.intervalMs);
        const platform::Tick now = platform::GetTickCount();
        WaitMs(due > now ? static_cast<int>(due - now) : 0);
    }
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
