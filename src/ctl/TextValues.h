#pragma once

// The values kv27-ctl's command line takes, read from their text: plain C++,
// the same in every locale.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ctl::text {

std::string Lower(std::string s);
// A whole decimal number, nothing else around it.
std::optional<long long> Whole(const std::string& text);
// A plain decimal number ("12.7", "-0.5"), read the same in every locale.
std::optional<double> Decimal(const std::string& text);
std::optional<int> InRange(const std::string& text, long long low, long long high);
// The position of `text` among `names`, whatever its case.
std::optional<int> IndexOf(const std::string& text, std::initializer_list<std::string_view> names);
// The rates a PC and the module both run, as one line of text.
std::string RateList();
// A rate the PC and the module both run: the module's list but 43000.
std::optional<std::uint32_t> Rate(const std::string& text);
// An offset as profiles take it: degrees with at most one decimal. nullopt
// with what is wrong in `why`.
std::optional<std::int16_t> Offset(const std::string& text, std::string& why);
// The fields between commas, empty ones kept: "a,,b" is three.
std::vector<std::string> SplitCommas(const std::string& text);

}  // namespace ctl::text
