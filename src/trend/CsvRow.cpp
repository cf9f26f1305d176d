/*
 * Turns stamped readings into the trend log's text and back: ISO times, CSV lines and log file
 * names. ToCivil shifts the UTC milliseconds by the offset the stamp carries and splits the result
 * into a date and a time of day; IsoTime and LogFileName both format from that. Line puts one cell
 * per reading after the cells it is given and leaves the joining to platform::CsvRow. ParseIsoTime
 * reverses IsoTime, but only for the one fixed shape IsoTime writes.
 */
#include "CsvRow.h"

#include "platform/CsvField.h"

#include <QStringList>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace trend {
namespace {

struct Civil {
    std::chrono::year_month_day date;
    std::chrono::hh_mm_ss<std::chrono::milliseconds> time;
};

// The wall-clock date and time at a moment, from the offset the stamp carries:
// no time-zone database and no locale, so a line is the same on every machine.
// Moments before 1970 count back from it (floor, not truncation towards zero).
Civil ToCivil(const LocalStamp& at) {
    using namespace std::chrono;
    // The offset is added before the day is floored, so the date is the local one: epochMs 0 with
    // an offset of -3600 gives 1969-12-31 at 23:00:00.000.
    const local_time<milliseconds> local{milliseconds{at.epochMs} + seconds{at.utcOffsetSeconds}};
    const local_days day = floor<days>(local);
    return {year_month_day{day}, hh_mm_ss<milliseconds>{local - day}};
}

// Tenths as a decimal with one place, from the integer: no rounding through
// floating point can turn 25.3 into 25.299999.
std::string TenthsDecimal(std::int16_t tenths) {
    const int v = tenths;
    const int whole = std::abs(v) / 10;
    char buf[16];
    // The sign is written on its own because the whole part of -5 tenths is 0 and would lose it;
    // -253 gives whole 25 and tenth 3, so "-25.3".
    std::snprintf(buf, sizeof buf, "%s%d.%d", v < 0 ? "-" : "", whole, std::abs(v) % 10);
    return buf;
}

// The cells before the readings, then one per channel.
std::string Line(QStringList cells, const Readings& readings) {
    // A reading that is absent, or that kv27::IsTemperatureError flags, becomes an empty cell, so
    // a gap and an error value read back alike.
    for (const auto& r : readings)
        cells << (r && !kv27::IsTemperatureError(*r) ? QString::fromStdString(TenthsDecimal(*r)) : QString());
    return platform::CsvRow(cells).toStdString();
}

}  // namespace

std::string IsoTime(const LocalStamp& at) {
    const Civil c = ToCivil(at);
    const auto offset = std::chrono::hh_mm_ss<std::chrono::seconds>{std::chrono::seconds{at.utcOffsetSeconds}};
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d.%03d%c%02d:%02d", int{c.date.year()},
                  unsigned{c.date.month()}, unsigned{c.date.day()}, static_cast<int>(c.time.hours().count()),
                  static_cast<int>(c.time.minutes().count()), static_cast<int>(c.time.seconds().count()),
                  static_cast<int>(c.time.subseconds().count()), offset.is_negative() ? '-' : '+',
                  static_cast<int>(offset.hours().count()), static_cast<int>(offset.minutes().count()));
    return buf;
}

std::string CsvHeader() { return "time,CH1_degC,CH2_degC,CH3_degC,CH4_degC"; }

std::string CsvRow(const LocalStamp& at, const Readings& readings) {
    return Line({QString::fromStdString(IsoTime(at))}, readings);
}

std::string CsvStationHeader() { return "time,station,CH1_degC,CH2_degC,CH3_degC,CH4_degC"; }

std::string CsvStationLine(const LocalStamp& at, std::uint8_t station, const Readings& readings) {
    return Line({QString::fromStdString(IsoTime(at)), QString::number(station)}, readings);
}

std::optional<LocalStamp> ParseIsoTime(const std::string& text) {
    // 2024-05-01T14:03:07.250+08:00: every field at its place, digits only.
    static constexpr char kShape[] = "dddd-dd-ddTdd:dd:dd.ddd+dd:dd";
    // The length is checked first so the loop below never indexes kShape past its end; sizeof
    // counts the terminating null, hence the -1.
    if (text.size() != sizeof kShape - 1) return std::nullopt;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char want = kShape[i];
        const char c = text[i];
        // A 'd' needs a digit, the '+' position takes either sign, and every other position must
        // be that exact character.
        const bool ok = want == 'd' ? (c >= '0' && c <= '9') : want == '+' ? (c == '+' || c == '-') : c == want;
        if (!ok) return std::nullopt;
    }
    // atoi is enough here: the loop above has already made every field all digits.
    const auto num = [&](std::size_t at, std::size_t len) { return std::atoi(text.substr(at, len).c_str()); };
    using namespace std::chrono;
    const year_month_day date{year{num(0, 4)}, month{static_cast<unsigned>(num(5, 2))},
                              day{static_cast<unsigned>(num(8, 2))}};
    const int h = num(11, 2), m = num(14, 2), sec = num(17, 2), ms = num(20, 3);
    const int oh = num(24, 2), om = num(27, 2);
    // date.ok() turns away days such as 2023-02-29; milliseconds need no bound because three
    // digits stop at 999.
    if (!date.ok() || h > 23 || m > 59 || sec > 59 || oh > 23 || om > 59) return std::nullopt;
    const int offset = (text[23] == '-' ? -1 : 1) * (oh * 3600 + om * 60);
    const auto local = sys_days{date}.time_since_epoch() + hours{h} + minutes{m} + seconds{sec} + milliseconds{ms};
    // Subtracting the offset from the local wall time gives UTC: 14:03:07.250 at +08:00 becomes
    // 06:03:07.250 UTC, and 28800 is kept as the offset.
    return LocalStamp{duration_cast<milliseconds>(local).count() - offset * 1000LL, offset};
}

std::string LogFileName(const LocalStamp& start) {
    const Civil c = ToCivil(start);
    char buf[64];
    std::snprintf(buf, sizeof buf, "kv27-trend-%04d%02u%02u-%02d%02d%02d.csv", int{c.date.year()},
                  unsigned{c.date.month()}, unsigned{c.date.day()}, static_cast<int>(c.time.hours().count()),
                  static_cast<int>(c.time.minutes().count()), static_cast<int>(c.time.seconds().count()));
    return buf;
}

}  // namespace trend
