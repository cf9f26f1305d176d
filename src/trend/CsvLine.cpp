#include "CsvLine.h"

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
    std::snprintf(buf, sizeof buf, "%s%d.%d", v < 0 ? "-" : "", whole, std::abs(v) % 10);
    return buf;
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

std::string CsvLine(const LocalStamp& at, const Readings& readings) {
    std::string line = IsoTime(at);
    for (const auto& r : readings) {
        line += ',';
        if (r && !kv27::IsTemperatureError(*r)) line += TenthsDecimal(*r);
    }
    return line;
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
