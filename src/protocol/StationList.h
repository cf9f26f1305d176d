#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kv27 {

// The most stations one watch follows: more curves than this make a chart
// nobody can read, and a round of polls that long at the slow rates leaves
// minutes between two samples.
inline constexpr std::size_t kMaxWatchedStations = 16;

// What is wrong with a typed list of stations; each caller words it in its
// own language.
enum class StationListError {
    None,
    Empty,       // nothing typed
    NotANumber,  // a piece that is no whole number or range
    OutOfRange,  // a station outside 1 to 247
    Backwards,   // a range that runs down: 8-1
    TooMany,     // more than kMaxWatchedStations
};

struct StationListParse {
    std::vector<std::uint8_t> stations;  // ascending, each once
    StationListError error = StationListError::None;
    std::string piece;  // the piece the error is about
};

// "1,7,42", ranges "1-8", spaces around the pieces allowed; a station named
// twice is watched once.
StationListParse ParseStationList(const std::string& text);

// The list as the user would type it, runs as ranges: 1-3,7,42.
std::string StationListText(const std::vector<std::uint8_t>& stations);

}  // namespace kv27
