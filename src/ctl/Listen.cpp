// kv27-ctl listen: another master's traffic heard without a word sent. Part
// of Program: it opens the line as the other commands do, then only reads.

#include "Listen.h"

#include "line/Line.h"
#include "line/LinkStats.h"
#include "listen/LineTap.h"
#include "listen/Listener.h"
#include "listen/PcapWriter.h"
#include "listen/Words.h"
#include "platform/CsvField.h"
#include "protocol/Module1.h"

#include <QDateTime>
#include <QEventLoop>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace ctl {
namespace {

using listen::Direction;
using listen::Frame;
using listen::Status;

// The double gives milliseconds with a fraction for text, so 12340 us gives "12.3"; the integer
// truncates epoch microseconds to whole milliseconds, so 1234567 us gives 1234.
constexpr double kUsPerMs = 1000.0;
constexpr std::int64_t kUsPerMsWhole = 1000;

// Machine words for JSON and CSV: they do not change with the language.
QString DirectionKey(Direction d) {
    // An unknown direction has no key, which makes an empty CSV field; for JSON, PrintFrame writes
    // null instead.
    switch (d) {
        case Direction::Request: return QStringLiteral("request");
        case Direction::Reply: return QStringLiteral("reply");
        case Direction::Unknown: return {};
    }
    return {};
}

QString StatusKey(Status s) {
    switch (s) {
        case Status::Good: return QStringLiteral("good");
        case Status::BadCrc: return QStringLiteral("bad_crc");
        case Status::Unanswered: return QStringLiteral("unanswered");
        case Status::Exception: return QStringLiteral("exception");
        case Status::Unknown: return QStringLiteral("unknown");
    }
    return {};
}

QString FunctionText(const Frame& f) {
    // Two upper-case hex digits, zero-padded: function 3 gives "03", and 0x83 gives "83".
    return QStringLiteral("%1").arg(f.Function(), 2, 16, QLatin1Char('0')).toUpper();
}

QString TurnaroundText(const Frame& f) {
    // A frame without a turnaround gives an empty text, so its CSV field stays empty.
    return f.turnaroundUs ? QString::number(static_cast<double>(*f.turnaroundUs) / kUsPerMs, 'f', 1) : QString();
}

// This order must match the order of the fields PrintFrame puts in each CSV row.
const QStringList kCsvColumns = {
    QStringLiteral("time"),      QStringLiteral("station"),       QStringLiteral("function"),
    QStringLiteral("direction"), QStringLiteral("turnaround_ms"), QStringLiteral("status"),
    QStringLiteral("exception"), QStringLiteral("words"),         QStringLiteral("hex")};

// Per station what was heard, and all stations together, after the frames.
void PrintTally(Printer& printer, const line::LinkStats& stats, const std::function<void(const QString&)>& note) {
    // When no station was heard, nothing is printed, not even the total row.
    std::vector<line::StationRow> rows = stats.Rows();
    if (rows.empty()) return;
    // The total row comes last and is told apart by its `total` flag, which is written as "all".
    rows.push_back(stats.Total());
    for (const line::StationRow& r : rows) {
        const QJsonValue station = r.total ? QJsonValue(QStringLiteral("all")) : QJsonValue(r.station);
        Fields fields = {{QStringLiteral("summary"), station},
                         {QStringLiteral("requests"), static_cast<qint64>(r.sent)},
                         {QStringLiteral("answered"), static_cast<qint64>(r.answered)},
                         {QStringLiteral("unanswered"), static_cast<qint64>(r.noAnswer)},
                         {QStringLiteral("bad_crc"), static_cast<qint64>(r.badCrc)},
                         {QStringLiteral("exception"), static_cast<qint64>(r.exception)},
                         {QStringLiteral("unknown"), static_cast<qint64>(r.notAnAnswer)}};
        // The four turnaround fields appear only when the row has turnaround figures.
        if (r.turnaround) {
            fields.emplace_back(QStringLiteral("turnaround_min_ms"), static_cast<qint64>(r.turnaround->min));
            fields.emplace_back(QStringLiteral("turnaround_median_ms"), static_cast<qint64>(r.turnaround->median));
            fields.emplace_back(QStringLiteral("turnaround_p95_ms"), static_cast<qint64>(r.turnaround->p95));
            fields.emplace_back(QStringLiteral("turnaround_max_ms"), static_cast<qint64>(r.turnaround->max));
        }
        if (printer.Mode() == Format::Json) {
            printer.Write(fields);
            continue;
        }
        // CSV keeps standard output to the frames' rows.
        QStringList parts;
        // Outside JSON, each field becomes name=value, with the value as Printer::Table writes it,
        // and the pairs are joined by spaces on one line.
        for (const auto& [name, value] : fields) parts << name + QLatin1Char('=') + Printer::Table(value);
        if (printer.Mode() == Format::Csv)
            note(parts.join(QLatin1Char(' ')));
        else
            printer.Line(parts.join(QLatin1Char(' ')));
    }
}

// One frame as the format writes it: a JSON object, a CSV row or a table line.
void PrintFrame(Printer& printer, const Frame& f, qint64 epochMs) {
    const QString hex = QString::fromStdString(kv27::GetHEXString(f.bytes));
    const QString words = listen::Words::Of(f);
    switch (printer.Mode()) {
        case Format::Json: {
            // An unknown direction or a missing turnaround is JSON null, so those keys keep their
            // place in every object.
            Fields fields = {
                {QStringLiteral("time"), Printer::UtcTime(epochMs)},
                {QStringLiteral("station"), f.Station()},
                {QStringLiteral("function"), f.Function()},
                {QStringLiteral("direction"),
                 f.direction == Direction::Unknown ? QJsonValue() : QJsonValue(DirectionKey(f.direction))},
                {QStringLiteral("turnaround_ms"),
                 f.turnaroundUs ? QJsonValue(static_cast<double>(*f.turnaroundUs) / kUsPerMs) : QJsonValue()},
                {QStringLiteral("status"), StatusKey(f.status)}};
            // The exception name is added only for exception frames; in JSON the key is absent
            // otherwise, while CSV keeps an empty column.
            if (f.status == Status::Exception)
                fields.emplace_back(QStringLiteral("exception"), listen::Words::ExceptionName(f.ExceptionCode()));
            fields.emplace_back(QStringLiteral("words"), words);
            fields.emplace_back(QStringLiteral("hex"), hex);
            printer.Write(fields);
            break;
        }
        case Format::Csv:
            // The fields follow kCsvColumns' order, and the time is UTC, as in JSON.
            printer.Line(platform::CsvRow(
                {Printer::UtcTime(epochMs), QString::number(f.Station()), FunctionText(f), DirectionKey(f.direction),
                 TurnaroundText(f), StatusKey(f.status),
                 f.status == Status::Exception ? listen::Words::ExceptionName(f.ExceptionCode()) : QString(), words,
                 hex}));
            break;
        case Format::Table: {
            const QString turnaround = f.turnaroundUs ? TurnaroundText(f) + QStringLiteral(" ms") : QString();
            // The table shows local wall-clock time. A negative width in QString::arg left-aligns:
            // the station is right-aligned in 3, the direction left in 8, the turnaround right in
            // 9 and the status left in 12. The two-argument arg fills %7 with words and %8 with
            // hex.
            printer.Line(QStringLiteral("%1  %2  %3  %4  %5  %6  %7  %8")
                             .arg(QDateTime::fromMSecsSinceEpoch(epochMs).toString(QStringLiteral("HH:mm:ss.zzz")))
                             .arg(f.Station(), 3)
                             .arg(FunctionText(f))
                             .arg(listen::Words::DirectionText(f.direction), -8)
                             .arg(turnaround, 9)
                             .arg(listen::Words::StatusText(f), -12)
                             .arg(words, hex));
            break;
        }
    }
}

}  // namespace

// Opens the capture file first, so a file that cannot be made ends the run before the line is
// touched. The event loop runs until one of these quits it: the frame count, the time limit, a
// failed capture write or the loss of the line. If an interrupt came first, the loop does not run
// at all. Once it has ended, the tap stops and the tally is printed.
Exit ListenCommand::Run() {
    listen::PcapWriter pcap;
    if (!o_.pcap.empty()) {
        QString why;
        if (!pcap.Open(QString::fromStdString(o_.pcap), why))
            return Fail(Exit::Failure, QStringLiteral("%1: %2").arg(QString::fromStdString(o_.pcap), why));
    }
    listen::Listener listener;
    long long heard = 0;
    bool full = false;
    Exit end = Exit::Done;
    QEventLoop loop;

    // The CSV header goes out once, before any frame.
    if (printer_.Mode() == Format::Csv) printer_.Line(kCsvColumns.join(QLatin1Char(',')));
    // The handler uses Run's locals by reference; they outlive the loop, and with `loop` as its
    // context the connection ends with the loop.
    QObject::connect(&listener, &listen::Listener::Heard, &loop, [&](const Frame& f) {
        // Frames the framer still held when the count was reached are not the user's.
        if (full) return;
        // The listener turns the frame's firstUs into microseconds since the epoch; the capture
        // keeps those microseconds, and the printed time keeps whole milliseconds.
        const std::int64_t epochUs = listener.EpochUs(f.firstUs);
        const qint64 epochMs = epochUs / kUsPerMsWhole;
        PrintFrame(printer_, f, epochMs);
        QString why;
        // The frame is printed before the capture write, so it still shows when the write fails;
        // the run then ends with Failure.
        if (pcap.IsOpen() && !pcap.Write(f, epochUs, why)) {
            Note(QStringLiteral("%1: %2").arg(QString::fromStdString(o_.pcap), why));
            end = Exit::Failure;
            loop.quit();
        }
        // `heard` counts only when --count was given; after the quit, `full` drops whatever the
        // loop still delivers.
        if (o_.count && ++heard >= *o_.count) {
            full = true;
            loop.quit();
        }
    });
    // On the line's lease: the exchange neither reads nor writes meanwhile.
    listen::LineTap tap(*line_, listener);
    QObject::connect(&tap, &listen::LineTap::Lost, &loop, [&] {
        Note(QStringLiteral("the line was lost (the device went away)"));
        end = Exit::LineLost;
        loop.quit();
    });
    if (!tap.Start()) return Fail(Exit::PortNotOpened, QStringLiteral("the port is not open"));
    // The option table keeps listenMs at 86,400,000 or less, so it fits the int that QTimer takes.
    if (o_.listenMs) QTimer::singleShot(static_cast<int>(*o_.listenMs), &loop, &QEventLoop::quit);
    // An interrupt that came before this point skips the wait, and `waiting_` points at the loop
    // only while it runs.
    if (!interrupted_) {
        waiting_ = &loop;
        loop.exec();
        waiting_ = nullptr;
    }
    // The tap is stopped and the capture closed before the tally is read and printed.
    tap.Stop();
    pcap.Close();
    PrintTally(printer_, listener.Tally().Stats(), [this](const QString& line) { Note(line); });
    return end;
}

}  // namespace ctl
