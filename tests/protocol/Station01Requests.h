#pragma once

// Every request the console sends to station 01, built by the register map
// and written out by hand; also the frames handed to libmodbus in the interop tests.

#include "RegisterMap.h"

#include <functional>
#include <string>
#include <vector>

namespace kv27 {

struct NamedRequest {
    const char* what;  // as named in the shared vectors
    std::function<std::string(std::uint8_t)> build;
    const char* expected;
};

inline std::vector<NamedRequest> RequestsForStation01() {
    return {
        {"read station address", ReadStationAddressText, "01 03 00 01 00 01"},
        {"write station address 5", [](std::uint8_t a) { return WriteStationAddressText(a, 5); }, "01 06 00 01 00 05"},
        {"write station address 258", [](std::uint8_t a) { return WriteStationAddressText(a, 258); },
         "01 06 00 01 01 02"},
        {"read baud rate", ReadBaudRateText, "01 03 00 03 00 01"},
        {"write baud rate position 5", [](std::uint8_t a) { return WriteBaudRateText(a, 5); }, "01 06 00 03 00 05"},
        {"read stop bits", ReadStopBitsText, "01 03 00 08 00 01"},
        {"write stop bits position 2", [](std::uint8_t a) { return WriteStopBitsText(a, 2); }, "01 06 00 08 00 02"},
        {"read parity", ReadParityText, "01 03 00 09 00 01"},
        {"write parity position 1", [](std::uint8_t a) { return WriteParityText(a, 1); }, "01 06 00 09 00 01"},
        {"read ID", ReadIdText, "01 03 00 21 00 01"},
        {"restart", [](std::uint8_t a) { return RestartText(a, kDefaultRestartGuard); }, "01 06 00 25 55 AA"},
        {"read temperature channel 1", [](std::uint8_t a) { return ReadTemperatureText(a, 1); }, "01 03 00 28 00 01"},
        {"read temperature channel 2", [](std::uint8_t a) { return ReadTemperatureText(a, 2); }, "01 03 00 29 00 01"},
        {"read temperature channel 3", [](std::uint8_t a) { return ReadTemperatureText(a, 3); }, "01 03 00 2A 00 01"},
        {"read temperature channel 4", [](std::uint8_t a) { return ReadTemperatureText(a, 4); }, "01 03 00 2B 00 01"},
        {"read all temperatures", ReadAllTemperaturesText, "01 03 00 28 00 04"},
        {"reset communication parameters", [](std::uint8_t a) { return ResetCommText(a, kDefaultResetGuard); },
         "01 06 01 09 A5 5A"},
        {"read offset channel 1", [](std::uint8_t a) { return ReadOffsetText(a, 1); }, "01 03 01 F4 00 01"},
        {"read offset channel 2", [](std::uint8_t a) { return ReadOffsetText(a, 2); }, "01 03 01 F5 00 01"},
        {"read offset channel 3", [](std::uint8_t a) { return ReadOffsetText(a, 3); }, "01 03 01 F6 00 01"},
        {"read offset channel 4", [](std::uint8_t a) { return ReadOffsetText(a, 4); }, "01 03 01 F7 00 01"},
        {"read all offsets", ReadAllOffsetsText, "01 03 01 F4 00 04"},
        {"write offset channel 1 = 1.5", [](std::uint8_t a) { return WriteOffsetText(a, 1, *EncodeTenths(1.5)); },
         "01 06 01 F4 00 0F"},
        {"write offset channel 2 = -12.8", [](std::uint8_t a) { return WriteOffsetText(a, 2, *EncodeTenths(-12.8)); },
         "01 06 01 F5 FF 80"},
        {"write offset channel 3 = 12.7", [](std::uint8_t a) { return WriteOffsetText(a, 3, *EncodeTenths(12.7)); },
         "01 06 01 F6 00 7F"},
        {"write offset channel 4 = 0", [](std::uint8_t a) { return WriteOffsetText(a, 4, *EncodeTenths(0)); },
         "01 06 01 F7 00 00"},
        {"write all offsets 1.0,-1.0,0,12.7",
         [](std::uint8_t a) {
             return WriteAllOffsetsText(
                 a, {*EncodeTenths(1.0), *EncodeTenths(-1.0), *EncodeTenths(0), *EncodeTenths(12.7)});
         },
         "01 10 01 F4 00 04 08 00 0A FF F6 00 00 00 7F"},
        {"broadcast read temperature channel 1", [](std::uint8_t) { return ReadTemperatureText(0, 1); },
         "00 03 00 28 00 01"},
        {"auto-detect probe", [](std::uint8_t) { return std::string(kProbeText); }, "00 03 00 00 00 05"},
    };
}

}  // namespace kv27
