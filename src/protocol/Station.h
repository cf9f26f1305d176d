#pragma once

// The one rule for station numbers: which ones a use takes, and how a typed
// number becomes one. The window's boxes take a decimal number and round it
// to the nearest whole one, ties to even ("2.5" is station 2), as its
// fields always have; the tool's options take a whole number only, for a
// script that says 2.5 means neither 2 nor 3.

#include "RegisterMap.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace kv27 {

enum class StationUse {
    Target,  // the window's target box: any address byte; 0 reaches every module
    Module,  // one module: a new address, a calibration, a read, a scan's range
    Any,     // one module, or every module at once (0): a restart, a reset
};

enum class StationText {
    Rounded,  // the window's boxes: a decimal number, spaces around it allowed
    Whole,    // the tool's options: digits only, an optional sign
};

inline constexpr int kLastAddressByte = 255;

constexpr bool StationAllowed(long long station, StationUse use) {
    switch (use) {
        case StationUse::Target: return station >= kBroadcastAddress && station <= kLastAddressByte;
        case StationUse::Module: return station >= kFirstStation && station <= kLastStation;
        case StationUse::Any: return station >= kBroadcastAddress && station <= kLastStation;
    }
    return false;
}

// A whole number as the tool's options take it: digits, an optional sign.
std::optional<long long> WholeNumber(std::string_view text);

// The station the text names, or nullopt when it names none the use takes.
std::optional<std::uint8_t> ReadStation(std::string_view text, StationUse use, StationText how);

}  // namespace kv27
