/*
 * Strict readers for option values. Each accepts the whole text or nothing: std::from_chars skips
 * no spaces and takes no leading plus, so trailing characters and values that are too large fail
 * instead of being trimmed or clamped. The typed readers return nullopt on a mismatch. SetFlag,
 * ParseGuard, ParseMs, ParseSeconds and ParseReads have OptionRow::apply's shape and return
 * whether the value was good; the guard, millisecond and second readers write their target only
 * then. ParseReads and ParseBathLine build on ParseRegister, SplitCommas and ParseTemperature.
 */
#include "SimValues.h"

#include "Module1.h"
#include "SimOptions.h"
#include "VirtualMaster.h"

#include <charconv>
#include <cmath>
#include <sstream>

namespace kv27::sim {

namespace {

// ParseSeconds' upper bound: one day in seconds.
constexpr double kMaxSeconds = 86400;

}  // namespace

// Fails on empty text, on text from_chars does not consume to the end (for "12x" ptr stops at
// 'x'), on overflow of long (ec is set), or on a value outside [min, max].
std::optional<long> ParseInt(const std::string& text, long min, long max) {
    long v = 0;
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, v);
    if (text.empty() || r.ec != std::errc() || r.ptr != end || v < min || v > max) return std::nullopt;
    return v;
}

// Keeps empty pieces so the caller rejects them. getline drops the empty piece after a trailing
// comma, so it is added back: "1,2," gives "1", "2", "". Empty text gives no pieces.
std::vector<std::string> SplitCommas(const std::string& text) {
    std::vector<std::string> pieces;
    std::string piece;
    std::istringstream in(text);
    while (std::getline(in, piece, ',')) pieces.push_back(piece);
    if (!text.empty() && text.back() == ',') pieces.emplace_back();
    return pieces;
}

// Reads degrees as a decimal number and turns them into tenths with EncodeTenths; an empty result
// from it is refused too.
std::optional<std::int16_t> ParseTemperature(const std::string& text) {
    double v = 0;
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, v);
    if (text.empty() || r.ec != std::errc() || r.ptr != end) return std::nullopt;
    const auto tenths = EncodeTenths(v);
    // The error mark is kept for --error-channels, so a reading can never fake it.
    if (!tenths || *tenths == kTemperatureErrorMark) return std::nullopt;
    return tenths;
}

// A decimal number within ±limit.
std::optional<double> ParseDecimal(const std::string& text, double limit) {
    double v = 0;
    const char* end = text.data() + text.size();
    const auto r = std::from_chars(text.data(), end, v);
    // Written as !(abs(v) <= limit) so that NaN, which from_chars can produce, fails as well:
    // every comparison with NaN is false.
    if (text.empty() || r.ec != std::errc() || r.ptr != end || !(std::abs(v) <= limit)) return std::nullopt;
    return v;
}

// A flag's apply: the value is ignored and it never fails.
bool SetFlag(bool& flag, const std::string&) {
    flag = true;
    return true;
}

bool ParseGuard(std::uint16_t& guard, const std::string& v) {
    const auto g = ParseHex16(v);
    if (g) guard = *g;
    return g.has_value();
}

bool ParseMs(int& ms, const std::string& v) {
    const auto n = ParseInt(v, 0, kMaxDelayMs);
    if (n) ms = static_cast<int>(*n);
    return n.has_value();
}

// Decimal seconds from 0 to a day, stored as rounded milliseconds: "0.25" gives 250. The negated
// range test also refuses NaN.
bool ParseSeconds(std::int64_t& ms, const std::string& v) {
    double s = 0;
    const char* end = v.data() + v.size();
    const auto r = std::from_chars(v.data(), end, s);
    if (v.empty() || r.ec != std::errc() || r.ptr != end || !(s >= 0 && s <= kMaxSeconds)) return false;
    ms = static_cast<std::int64_t>(std::llround(s * 1000));
    return true;
}

// A register number, decimal or hexadecimal with 0x.
std::optional<long> ParseRegister(const std::string& text) {
    // rfind(prefix, 0) == 0 tests whether the text starts with the prefix. A bare "0x" is refused
    // whatever ParseHex16 makes of the empty rest. Decimal text is bounded to 0..0xFFFF.
    if (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0) {
        const auto v = ParseHex16(text.substr(2));
        if (!v || text.size() == 2) return std::nullopt;
        return *v;
    }
    return ParseInt(text, 0, 0xFFFF);
}

// FIRST:COUNT[,FIRST:COUNT...]; a read without :COUNT reads one register.
bool ParseReads(std::vector<PollRead>& reads, const std::string& v) {
    // Replaces the earlier reads rather than adding to them. A read must end at 0xFFFF or before:
    // 0xFFF0:16 ends at 0xFFFF and passes, while 0xFFF0:17 fails. One bad piece, or no pieces at
    // all, fails the whole value.
    reads.clear();
    for (const auto& piece : SplitCommas(v)) {
        const auto colon = piece.find(':');
        const auto first = ParseRegister(piece.substr(0, colon));
        const auto count = colon == std::string::npos
                               ? std::optional<long>(1)
                               : ParseInt(piece.substr(colon + 1), 1, VirtualMaster::kMaxReadCount);
        if (!first || !count || *first + *count - 1 > 0xFFFF) return false;
        reads.push_back({static_cast<std::uint16_t>(*first), static_cast<std::uint16_t>(*count)});
    }
    return !reads.empty();
}

std::optional<ListenMode> ParseListenMode(const std::string& v) {
    // An exact match against each mode's ModeName; any other spelling gives nullopt.
    for (const ListenMode mode : {ListenMode::Raw, ListenMode::Mbap, ListenMode::Rfc2217}) {
        if (v == ModeName(mode)) return mode;
    }
    return std::nullopt;
}

std::optional<std::int16_t> ParseBathLine(const std::string& line) {
    // Trims spaces, tabs and carriage returns at both ends, so a CRLF line reads like an LF one. A
    // blank line gives nullopt, and the rest is read as ParseTemperature reads it.
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) return std::nullopt;
    const auto last = line.find_last_not_of(" \t\r");
    return ParseTemperature(line.substr(first, last - first + 1));
}

}  // namespace kv27::sim
