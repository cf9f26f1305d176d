#include "CsvLine.h"

#include <cstdio>
#include <cstdlib>

namespace trend {
namespace {

constexpr std::int64_t kMsPerDay = 86'400'000;
constexpr int kSecondsPerHour = 3600;
constexpr int kSecondsPerMinute = 60;

struct Civil {
    int year, month, day, hour, minute, second, ms;
};

// Days since 1970-01-01 to a proleptic Gregorian date (Hinnant's algorithm):
// no time-zone database and no locale, so a line is the same on every machine.
Civil ToCivil(const LocalStamp& at) {
    const std::int64_t local = at.epochMs + std::int64_t{at.utcOffsetSeconds} * 1000;
    std::int64_t days = local / kMsPerDay;
    std::int64_t inDay = local % kMsPerDay;
    if (inDay < 0) {
        inDay += kMsPerDay;
        --days;
    }
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
    const int secs = static_cast<int>(inDay / 1000);
    return {year,
            month,
            day,
            secs / kSecondsPerHour,
            secs / kSecondsPerMinute % 60,
            secs % 60,
            static_cast<int>(inDay % 1000)};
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
    const int offset = std::abs(at.utcOffsetSeconds) / kSecondsPerMinute;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%c%02d:%02d", c.year, c.month, c.day, c.hour,
                  c.minute, c.second, c.ms, at.utcOffsetSeconds < 0 ? '-' : '+', offset / 60, offset % 60);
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
    std::snprintf(buf, sizeof buf, "kv27-trend-%04d%02d%02d-%02d%02d%02d.csv", c.year, c.month, c.day, c.hour, c.minute,
                  c.second);
    return buf;
}

}  // namespace trend
