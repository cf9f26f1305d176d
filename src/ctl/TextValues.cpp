/*
 * Command-line text is parsed without locale-dependent functions. Whole and Decimal are the base
 * parsers; InRange and Rate build on Whole, and Offset builds on Decimal and converts to tenths
 * through the register map. Each parser returns nullopt rather than throwing, and only Offset also
 * says why.
 */
#include "TextValues.h"

#include "protocol/RegisterMap.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>

namespace ctl::text {

std::string Lower(std::string s) {
    // The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values,
    // which it does not accept.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// A whole decimal number, nothing else around it.
std::optional<long long> Whole(const std::string& text) {
    long long v = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, v);
    // ptr != end rejects trailing text such as "12a" or "12 ". from_chars for integers also
    // refuses a leading '+' or space, so "+5" gives nullopt.
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return v;
}

// A plain decimal number ("12.7", "-0.5"), read the same in every locale.
std::optional<double> Decimal(const std::string& text) {
    std::size_t i = 0, digits = 0;
    // The scan allows a sign, digits, an optional dot and digits, and needs one digit in all: "5."
    // and "-.5" pass, while "." and "1e3" fail.
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) ++digits;
    if (i < text.size() && text[i] == '.')
        for (++i; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) ++digits;
    if (digits == 0 || i != text.size()) return std::nullopt;
    double v = 0;
    // from_chars rejects a leading '+', so after the scan has accepted one it is skipped here.
    const char* first = text.data() + (text[0] == '+' ? 1 : 0);
    const auto [ptr, ec] = std::from_chars(first, text.data() + text.size(), v);
    if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return v;
}

std::optional<int> InRange(const std::string& text, long long low, long long high) {
    const auto v = Whole(text);
    // The bounds are checked on the long long before narrowing; the int cast is exact only when
    // low and high lie within int.
    if (!v || *v < low || *v > high) return std::nullopt;
    return static_cast<int>(*v);
}

std::optional<int> IndexOf(const std::string& text, std::initializer_list<std::string_view> names) {
    const std::string l = Lower(text);
    int i = 0;
    for (std::string_view n : names) {
        // Only `text` is lowered, so names must be given in lower case: "ODD" matches "odd" but
        // never "Odd".
        if (l == n) return i;
        ++i;
    }
    return std::nullopt;
}

std::string RateList() {
    std::string s;
    for (std::uint32_t rate : kv27::kBaudRates) {
        // The unsupported rate is left out so the list shows exactly what Rate accepts.
        if (rate == kv27::kUnsupportedRate) continue;
        if (!s.empty()) s += ' ';
        s += std::to_string(rate);
    }
    return s;
}

// A rate the PC and the module both run: the module's list but 43000.
std::optional<std::uint32_t> Rate(const std::string& text) {
    const auto v = Whole(text);
    // Checking sign and width before the cast keeps a negative or over-wide number from wrapping
    // into a listed rate.
    if (!v || *v == kv27::kUnsupportedRate || *v < 0 || *v > UINT32_MAX) return std::nullopt;
    if (!kv27::BaudRatePosition(static_cast<std::uint32_t>(*v))) return std::nullopt;
    return static_cast<std::uint32_t>(*v);
}

// An offset as profiles take it: degrees with at most one decimal. nullopt
// with what is wrong in `why`.
std::optional<std::int16_t> Offset(const std::string& text, std::string& why) {
    const auto v = Decimal(text);
    std::int16_t tenths = 0;
    // Text Decimal cannot read is treated as out of range, so "abc" gets the range message rather
    // than the decimal one.
    switch (v ? kv27::ExactTenths(*v, tenths) : kv27::TenthsProblem::OutOfRange) {
        case kv27::TenthsProblem::None: return tenths;
        case kv27::TenthsProblem::MoreThanOneDecimal:
            why = text + " has more than one decimal (the unit is 0.1 °C)";
            return std::nullopt;
        case kv27::TenthsProblem::OutOfRange: break;
    }
    why = "the value is a number of degrees from -3276.8 to 3276.7";
    return std::nullopt;
}

// The fields between commas, empty ones kept: "a,,b" is three.
std::vector<std::string> SplitCommas(const std::string& text) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        const auto comma = text.find(',', start);
        // "a,,b": a comma at 1 gives "a" and start 2, a comma at 2 gives "" and start 3, then no
        // comma gives "b". Empty text yields one empty field.
        parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) return parts;
        start = comma + 1;
    }
}

}  // namespace ctl::text
