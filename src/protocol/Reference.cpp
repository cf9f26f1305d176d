/*
 * Reads reference temperatures typed as text into whole tenths of a degree. ReadReference checks
 * the shape (sign, up to four whole digits, one optional decimal) and leaves the range to
 * EncodeTenths. ReadReferences splits four comma-separated fields, allows empty ones and commits
 * only when all succeed. Trimming here takes any whitespace, not only spaces.
 */
#include "Reference.h"

#include "RegisterMap.h"

#include <cctype>
#include <vector>

namespace kv27 {
namespace {

constexpr std::size_t kMostWholeDigits = 4;

bool Space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
bool Digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

std::string_view Trimmed(std::string_view t) {
    while (!t.empty() && Space(t.front())) t.remove_prefix(1);
    while (!t.empty() && Space(t.back())) t.remove_suffix(1);
    return t;
}

}  // namespace

std::optional<std::int16_t> ReadReference(std::string_view text) {
    const std::string_view t = Trimmed(text);
    // Only a minus sign is taken; a leading '+' leaves no whole digits and is refused.
    std::size_t i = !t.empty() && t.front() == '-' ? 1 : 0;
    const bool negative = i == 1;
    int tenths = 0;
    std::size_t whole = 0;
    for (; i < t.size() && Digit(t[i]); ++i, ++whole) tenths = tenths * 10 + (t[i] - '0');
    // Example: "12345" (five digits), "-" and ".5" (no whole digit) are all refused.
    if (whole < 1 || whole > kMostWholeDigits) return std::nullopt;
    tenths *= 10;
    if (i < t.size()) {
        // Exactly one digit after the point: "25.", "25.00" and "25.0x" are refused.
        if (t[i] != '.' || i + 2 != t.size() || !Digit(t[i + 1])) return std::nullopt;
        tenths += t[i + 1] - '0';
    }
    // Whole tenths, exactly: the register's range decides what fits.
    return kv27::EncodeTenths((negative ? -tenths : tenths) / 10.0);
}

bool ReadReferences(std::string_view text, std::array<std::optional<std::int16_t>, 4>& out) {
    std::vector<std::string_view> parts;
    // Empty fields are kept as parts, so "1,2,3" gives three parts and is refused, while ",,,5"
    // gives four.
    for (std::size_t start = 0;;) {
        const auto comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    if (parts.size() != out.size()) return false;
    std::array<std::optional<std::int16_t>, 4> refs{};
    bool any = false;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (Trimmed(parts[i]).empty()) continue;
        refs[i] = ReadReference(parts[i]);
        if (!refs[i]) return false;
        any = true;
    }
    // `refs` is copied out only when every field read and at least one was given.
    if (any) out = refs;
    return any;
}

}  // namespace kv27
