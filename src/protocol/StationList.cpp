/*
 * Parses and prints the comma-separated station lists a watch follows. ParseStationList marks each
 * named station in a table indexed by station number, so duplicates and overlapping ranges
 * collapse, then reads the table upward to give an ascending list. StationListText goes the other
 * way: it sorts and dedupes a copy and folds runs back into ranges.
 */
#include "StationList.h"

#include "RegisterMap.h"
#include "Station.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <sstream>

namespace kv27 {
namespace {

std::string Trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// A whole number without sign; larger than any station stays out of range
// rather than wrapping.
std::optional<int> Whole(const std::string& s) {
    // Up to six digits always fit in int, so 999999 parses and is then refused as out of range; a
    // longer piece is refused as no number. A leading '-' parses but fails v < 0, e.g. the "-5"
    // after the first dash of "1--5".
    if (s.empty() || s.size() > 6) return std::nullopt;
    int v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc{} || end != s.data() + s.size() || v < 0) return std::nullopt;
    return v;
}

bool IsStation(int v) { return StationAllowed(v, StationUse::Module); }

}  // namespace

StationListParse ParseStationList(const std::string& text) {
    StationListParse out;
    std::vector<bool> named(kLastStation + 1, false);
    std::istringstream pieces(text);
    bool any = false;
    // Empty pieces, as in "1,,2" or a trailing comma, are skipped; the first bad piece ends the
    // parse and is returned with its error.
    for (std::string raw; std::getline(pieces, raw, ',');) {
        const std::string piece = Trimmed(raw);
        if (piece.empty()) continue;
        any = true;
        const auto dash = piece.find('-');
        const auto from = Whole(Trimmed(piece.substr(0, dash)));
        const auto to = dash == std::string::npos ? from : Whole(Trimmed(piece.substr(dash + 1)));
        if (!from || !to) return {{}, StationListError::NotANumber, piece};
        if (!IsStation(*from) || !IsStation(*to)) return {{}, StationListError::OutOfRange, piece};
        if (*to < *from) return {{}, StationListError::Backwards, piece};
        for (int s = *from; s <= *to; ++s) named[static_cast<std::size_t>(s)] = true;
    }
    if (!any) return {{}, StationListError::Empty, {}};
    for (int s = kFirstStation; s <= kLastStation; ++s)
        if (named[static_cast<std::size_t>(s)]) out.stations.push_back(static_cast<std::uint8_t>(s));
    // The limit counts distinct stations, so "1-8, 5, 9-20" names 20 and fails although 5 is named
    // twice; the error then carries the whole text.
    if (out.stations.size() > kMaxWatchedStations) return {{}, StationListError::TooMany, text};
    return out;
}

std::string StationListText(const std::vector<std::uint8_t>& stations) {
    std::vector<std::uint8_t> sorted = stations;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::string text;
    // Each pass extends last over consecutive values, e.g. 7,1,2,3,42,8 sorts to 1,2,3,7,8,42 and
    // gives "1-3,7,8,42"; an empty list gives an empty string.
    for (std::size_t i = 0; i < sorted.size();) {
        std::size_t last = i;
        while (last + 1 < sorted.size() && sorted[last + 1] == sorted[last] + 1) ++last;
        if (!text.empty()) text += ',';
        text += std::to_string(sorted[i]);
        // Two in a row read better as a pair than as a range.
        if (last >= i + 2)
            text += '-' + std::to_string(sorted[last]);
        else if (last == i + 1)
            text += ',' + std::to_string(sorted[last]);
        i = last + 1;
    }
    return text;
}

}  // namespace kv27
