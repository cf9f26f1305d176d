// kv27-ctl scan: the stations that answer, as the scan window finds them.

#include "Scan.h"

#include "line/Lease.h"
#include "line/Line.h"
#include "serial/cComm.h"
#include "scan/StationScan.h"

#include <QDateTime>
#include <QEventLoop>

namespace ctl {

Exit ScanCommand::Run() {
    // The lease is held for the whole scan. It is released before the summary is printed.
    std::unique_ptr<line::Lease> lease = line_->Borrow();
    scan::StationScan engine;
    QEventLoop loop;
    // Lets Interrupt quit this loop. It is cleared before the loop goes out of scope.
    waiting_ = &loop;
    scan::ScanEnd how = scan::ScanEnd::Completed;
    QObject::connect(&engine, &scan::StationScan::Heard, &engine, [&](const scan::Station& st) {
        // Indexed by the finding's integer value.
        static const char* kVerdicts[] = {"answer", "exception", "collision", "foreign"};
        Fields fields{{QStringLiteral("time"), Printer::UtcTime(QDateTime::currentMSecsSinceEpoch())},
                      {QStringLiteral("event"), QStringLiteral("station")},
                      {QStringLiteral("station"), st.address},
                      {QStringLiteral("verdict"), QString::fromLatin1(kVerdicts[static_cast<int>(st.finding)])}};
        if (st.finding == scan::Finding::Answer) fields.emplace_back(QStringLiteral("id"), st.id);
        if (st.finding == scan::Finding::Exception) fields.emplace_back(QStringLiteral("exception"), st.exceptionCode);
        fields.emplace_back(QStringLiteral("turnaround_ms"), st.answerMs);
        if (printer_.Mode() == Format::Json) {
            printer_.Write(fields);
        } else {
            QString line = QStringLiteral("station %1").arg(st.address, 3);
            line += st.finding == scan::Finding::Answer ? QStringLiteral("  id %1").arg(st.id)
                                                        : QStringLiteral("  ") + fields[3].second.toString();
            printer_.Line(line + QStringLiteral("  (%1 ms)").arg(st.answerMs));
        }
    });
    QObject::connect(&engine, &scan::StationScan::Ended, &engine, [&](scan::ScanEnd end) {
        how = end;
        loop.quit();
    });
    bool started = false;
    // Starts the engine once the lease is ready, with the range and turnaround from the options. A
    // refused start quits the loop.
    lease->WhenReady([&] {
        // --timeout is the module's time to begin an answer here too.
        const int turnaroundMs = o_.timeoutMs.value_or(scan::timing::kDefaultTurnaroundMs);
        started = engine.Start(*lease, line_->Port().Format(), {o_.scanFirst, o_.scanLast, turnaroundMs, false});
        if (!started) loop.quit();
    });
    // Waits while the start is still pending or the scan runs. The loop ends on Ended, on a
    // refused start or on Interrupt.
    if (!started || engine.Running()) loop.exec();
    // After an interrupt, a scan still running is stopped.
    if (interrupted_ && engine.Running()) engine.Stop();
    waiting_ = nullptr;
    lease.reset();
    // A lost line is said through Say with station 0, and no summary is printed.
    if (how == scan::ScanEnd::LineLost) return Say(Reply{Exit::LineLost, {}, 0, 0, 0}, 0);
    const int found = engine.FoundCount();
    if (printer_.Mode() == Format::Json)
        printer_.Write({{QStringLiteral("time"), Printer::UtcTime(QDateTime::currentMSecsSinceEpoch())},
                        {QStringLiteral("event"), QStringLiteral("scan_end")},
                        {QStringLiteral("from"), o_.scanFirst},
                        {QStringLiteral("to"), o_.scanLast},
                        {QStringLiteral("found"), found},
                        {QStringLiteral("complete"), how == scan::ScanEnd::Completed}});
    else
        printer_.Line(QStringLiteral("%1 station(s) found at %2 to %3").arg(found).arg(o_.scanFirst).arg(o_.scanLast));
    // A stopped scan fails after its summary. A complete scan that found nothing returns NoAnswer,
    // for example "0 station(s) found at 1 to 247".
    if (how == scan::ScanEnd::Stopped) return Exit::Failure;
    return found ? Exit::Done : Exit::NoAnswer;
}

}  // namespace ctl
