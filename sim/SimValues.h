#pragma once

// The readers of kv27-sim's option values, apart from the table that names the
// options. Each takes exactly what the option allows and nothing else.

#include "NetListener.h"
#include "VirtualMaster.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kv27::sim {

inline constexpr long kMaxDelayMs = 60000;

std::optional<long> ParseInt(const std::string& text, long min, long max);
std::vector<std::string> SplitCommas(const std::string& text);
std::optional<std::int16_t> ParseTemperature(const std::string& text);
// A decimal number within ±limit.
std::optional<double> ParseDecimal(const std::string& text, double limit);
bool SetFlag(bool& flag, const std::string&);
bool ParseGuard(std::uint16_t& guard, const std::string& v);
bool ParseMs(int& ms, const std::string& v);
bool ParseSeconds(std::int64_t& ms, const std::string& v);
// A register number, decimal or hexadecimal with 0x.
std::optional<long> ParseRegister(const std::string& text);
// FIRST:COUNT[,FIRST:COUNT...]; a read without :COUNT reads one register.
bool ParseReads(std::vector<PollRead>& reads, const std::string& v);
std::optional<ListenMode> ParseListenMode(const std::string& v);

}  // namespace kv27::sim
