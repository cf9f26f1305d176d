/*
 * Turns typed text into a station byte. The Rounded path trims spaces, accepts only a plain
 * decimal, parses it as a double and rounds ties to even; the Whole path takes only an exact
 * integer. Both end in StationAllowed for the use, whose ranges all lie within 0..255, so the
 * final cast to a byte keeps the value.
 */
#include "Station.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace kv27 {
namespace {

std::string_view Trimmed(std::string_view t) {
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
    return t;
}

// A sign, then digits with at most one point among or before them: no
// exponent, no hexadecimal, no "nan".
bool PlainDecimal(std::string_view t) {
    if (!t.empty() && (t.front() == '+' || t.front() == '-')) t.remove_prefix(1);
    bool digit = false, point = false;
    for (char c : t) {
        if (c == '.' && !point) {
            point = true;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            digit = true;
        } else {
            return false;
        }
    }
    return digit;
}

}  // namespace

std::optional<long long> WholeNumber(std::string_view text) {
    long long n = 0;
    // from_chars takes a leading '-' but not '+', so one '+' is skipped here; a second '+', any
    // surrounding space or a value too large for long long fails below.
    const char* first = text.data() + (!text.empty() && text.front() == '+' ? 1 : 0);
    const char* last = text.data() + text.size();
    if (first == last || *first == '+') return std::nullopt;
    const auto [ptr, ec] = std::from_chars(first, last, n);
    if (ec != std::errc() || ptr != last) return std::nullopt;
    return n;
}

std::optional<std::uint8_t> ReadStation(std::string_view text, StationUse use, StationText how) {
    long long n = -1;
    if (how == StationText::Rounded) {
        const std::string_view t = Trimmed(text);
        if (!PlainDecimal(t)) return std::nullopt;
        double v = 0;
        const char* first = t.data() + (t.front() == '+' ? 1 : 0);
        const auto [ptr, ec] = std::from_chars(first, t.data() + t.size(), v);
        if (ec != std::errc() || ptr != t.data() + t.size() || !std::isfinite(v)) return std::nullopt;
        const double r = RoundHalfEven(v);
        // Values outside -1..256 are refused before the cast to long long, which keeps that cast
        // defined for huge doubles; StationAllowed settles the rest, e.g. "247.5" rounds to 248
        // and is refused for Module.
        if (r < -1 || r > kLastAddressByte + 1) return std::nullopt;
        n = static_cast<long long>(r);
    } else {
        const auto whole = WholeNumber(text);
        if (!whole) return std::nullopt;
        n = *whole;
    }
    if (!StationAllowed(n, use)) return std::nullopt;
    return static_cast<std::uint8_t>(n);
}

}  // namespace kv27
