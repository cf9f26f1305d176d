/*
 * Reads a trend log back into RunSamples. Read with a path opens the file and passes the device to
 * the second Read, which takes the header to choose the form and then parses each line: Cells
 * splits it, ParseIsoTime reads the time, Station the address and Tenths each reading. A good line
 * is appended to its station's SampleStore at the seconds since the first good line. In the
 * one-station form every line is filed under address 0. At the end the stations are sorted by
 * address.
 */
#include "LogReader.h"

#include "platform/ErrorWords.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace trend {
namespace {

// The most bytes one readLine call is asked for; a longer line is drained in pieces of this size.
constexpr std::size_t kMaxLineBytes = 1024;
// The largest whole part a register's tenths can have: -3276.8 to 3276.7.
constexpr int kMostWholeDegrees = -(INT16_MIN / 10);

// Splits at every comma with no quoting: "a,,b" gives three cells with an empty one between, and
// an empty line gives one empty cell.
std::vector<std::string_view> Cells(std::string_view line) {
    std::vector<std::string_view> cells;
    for (std::size_t start = 0;;) {
        const auto comma = line.find(',', start);
        cells.push_back(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) return cells;
        start = comma + 1;
    }
}

// A value as the log writes it: 25.1, -0.5, 0.0; empty is a gap.
bool Tenths(std::string_view cell, std::optional<std::int16_t>& out) {
    // Reset first, so a gap or a false return leaves out empty.
    out.reset();
    if (cell.empty()) return true;
    const bool negative = cell.front() == '-';
    if (negative) cell.remove_prefix(1);
    const auto dot = cell.find('.');
    const std::string_view whole = cell.substr(0, dot);
    // A cell without a dot counts as whole degrees ("25" gives 250); after a dot exactly one digit
    // is allowed, so "25.10" fails.
    const std::string_view tenth = dot == std::string_view::npos ? std::string_view("0") : cell.substr(dot + 1);
    if (whole.empty() || tenth.size() != 1 || tenth[0] < '0' || tenth[0] > '9') return false;
    int w = 0;
    const auto [end, ec] = std::from_chars(whole.data(), whole.data() + whole.size(), w);
    // from_chars accepts a minus of its own, so "--5" leaves whole as "-5", and w < 0 turns it
    // away.
    if (ec != std::errc{} || end != whole.data() + whole.size() || w < 0) return false;
    // Bounded before it is multiplied: a hand-edited cell of ten digits,
    // times ten, is more than 32 bits hold.
    if (w > kMostWholeDegrees) return false;
    const std::int32_t v = (w * 10 + (tenth[0] - '0')) * (negative ? -1 : 1);
    // kMostWholeDegrees is 3276: "-3276.8" gives -32768 and passes, while "3276.8" gives 32768 and
    // fails here.
    if (v < INT16_MIN || v > INT16_MAX) return false;
    out = static_cast<std::int16_t>(v);
    return true;
}

std::optional<std::uint8_t> Station(std::string_view cell) {
    int v = 0;
    const auto [end, ec] = std::from_chars(cell.data(), cell.data() + cell.size(), v);
    // The address must be all digits and within kv27's station range; a stray space or sign
    // rejects the whole line.
    if (cell.empty() || ec != std::errc{} || end != cell.data() + cell.size() || v < kv27::kFirstStation ||
        v > kv27::kLastStation)
        return std::nullopt;
    return static_cast<std::uint8_t>(v);
}

}  // namespace

bool LogReader::Read(const QString& path, Result& out, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = tr("无法打开 %1: %2")
                    .arg(QDir::toNativeSeparators(path), platform::ErrorWords::InUserLanguage(file.errorString()));
        return false;
    }
    return Read(file, QDir::toNativeSeparators(path), out, error);
}

bool LogReader::Read(QIODevice& in, const QString& name, Result& out, QString& error) {
    // Cleared first, so a failed read leaves nothing over from an earlier one.
    out = Result{};
    // A byte order mark, from an editor that saved the file again, is dropped.
    const auto next = [&in](std::string& line) {
        if (in.atEnd()) return false;
        QByteArray bytes = in.readLine(kMaxLineBytes);
        // A line longer than any log line is read to its end and judged as one.
        bool tooLong = false;
        // The rest of an overlong line is read away and the line becomes "?", which can never have
        // the cell count of a log line and so is counted as skipped.
        while (!bytes.endsWith('\n') && !in.atEnd()) {
            bytes = in.readLine(kMaxLineBytes);
            tooLong = true;
        }
        while (bytes.endsWith('\n') || bytes.endsWith('\r')) bytes.chop(1);
        if (bytes.startsWith("\xEF\xBB\xBF")) bytes.remove(0, 3);
        line = tooLong ? std::string(1, '?') : bytes.toStdString();
        return true;
    };
    std::string line;
    if (!next(line)) {
        error = tr("%1 是空文件").arg(name);
        return false;
    }
    if (line == CsvStationHeader()) {
        out.stations = true;
    } else if (line != CsvHeader()) {
        error = tr("%1 不是实时曲线的日志 (第一行应为 %2 或 %3)")
                    .arg(name, QString::fromStdString(CsvHeader()), QString::fromStdString(CsvStationHeader()));
        return false;
    }
    const std::size_t valuesAt = out.stations ? 2 : 1;
    std::optional<std::int64_t> firstMs;
    std::size_t number = 1;
    while (next(line)) {
        ++number;
        if (line.empty()) continue;
        const std::vector<std::string_view> cells = Cells(line);
        bool good = cells.size() == valuesAt + kChannels;
        std::optional<LocalStamp> at;
        // Starts as 0 so that in the one-station form the check below passes (an optional holding
        // 0 is still true) and every line is filed under address 0.
        std::optional<std::uint8_t> station = std::uint8_t{0};
        Readings readings;
        if (good) at = ParseIsoTime(std::string(cells[0]));
        if (good && out.stations) station = Station(cells[1]);
        good = good && at && station;
        for (std::size_t i = 0; good && i < readings.size(); ++i) good = Tenths(cells[valuesAt + i], readings[i]);
        SampleStore* samples = nullptr;
        for (std::size_t i = 0; good && i < out.samples.Count() && !samples; ++i)
            if (out.samples.At(i).address == *station) samples = &out.samples.At(i).samples;
        // The first good line is at 0 s; with a first line at 14:03:07.250, a line at 14:03:08.000
        // gets 0.75.
        const double seconds = good && firstMs ? static_cast<double>(at->epochMs - *firstMs) / 1000.0 : 0;
        // A station's samples go forward in time, as a watch writes them; a
        // line before the one above it (logs run together, an edit) is not
        // one of this run's.
        if (good && samples && samples->Size() && seconds < samples->Times().back()) good = false;
        if (!good) {
            // Only the first bad line's number is kept; later ones only add to skipped.
            if (!out.skipped) out.firstSkipped = number;
            ++out.skipped;
            continue;
        }
        if (!firstMs) {
            firstMs = at->epochMs;
            out.startedAt = *at;
        }
        if (!samples) samples = &out.samples.Add(*station).samples;
        // A line with no reading at all is stored as a missed poll instead of a sample.
        const bool none = std::none_of(readings.begin(), readings.end(), [](const auto& r) { return r.has_value(); });
        if (none)
            samples->AppendMissed(seconds);
        else
            samples->Append(seconds, readings);
        ++out.lines;
    }
    // Stations are added in the order their first line appears, so the sort is what puts them in
    // address order.
    out.samples.SortByAddress();
    return true;
}

}  // namespace trend
