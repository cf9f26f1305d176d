#pragma once

#include "SampleStore.h"

#include <cstdint>
#include <optional>
#include <string>

namespace trend {

// A moment as the user's clock shows it: milliseconds since the epoch (UTC)
// and the local offset from UTC at that moment.
struct LocalStamp {
    std::int64_t epochMs = 0;
    int utcOffsetSeconds = 0;
};

// 2024-05-01T14:03:07.250+08:00, on the proleptic Gregorian calendar, for the
// years 0001 to 9999 that four digits hold.
std::string IsoTime(const LocalStamp& at);

// The log's one header line and one line per sample: the time, then CH1 to
// CH4 in °C with one decimal, empty for a gap. No line break at the end.
std::string CsvHeader();
std::string CsvRow(const LocalStamp& at, const Readings& readings);

// The log of several stations: one line per station and poll, the station's
// address after the time.
std::string CsvStationHeader();
std::string CsvStationLine(const LocalStamp& at, std::uint8_t station, const Readings& readings);

// A time as IsoTime writes it, back; nullopt for anything else.
std::optional<LocalStamp> ParseIsoTime(const std::string& text);

// The log of a run started at `start`: kv27-trend-20240501-140307.csv
std::string LogFileName(const LocalStamp& start);

}  // namespace trend
