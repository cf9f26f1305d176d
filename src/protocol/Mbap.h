#pragma once

// Modbus TCP framing (the MBAP header) and its relation to an RTU frame.
//
// A gateway in front of an RTU line takes the station as the unit
// identifier and leaves the CRC to the line. The console keeps thinking in
// RTU frames: a request is turned into an ADU on its way out and a reply back
// into the RTU frame it stands for, with its CRC, so that everything above
// the line (the monitor, the reply checks) sees what it would on a cable.

#include "Bytes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace kv27 {

inline constexpr std::size_t kMbapHeaderSize = 7;  // transaction, protocol, length, unit
inline constexpr std::uint16_t kModbusTcpPort = 502;
// The largest PDU Modbus allows; a length above it is no Modbus.
inline constexpr std::size_t kMaxPdu = 253;

// A gateway's own exception codes.
inline constexpr std::uint8_t kGatewayPathUnavailable = 0x0A;
inline constexpr std::uint8_t kGatewayTargetNoResponse = 0x0B;

// Whether an RTU reply is a gateway's word that its station did not answer.
bool GatewayTargetSilent(std::span<const std::uint8_t> rtu);

struct MbapAdu {
    std::uint16_t transaction = 0;
    std::uint8_t unit = 0;
    Bytes pdu;  // function code and data
};

// How many bytes the ADU at the start of `data` takes in all, once its
// header is in; 0 while fewer than kMbapHeaderSize bytes are there; nullopt
// when the header is no Modbus (protocol identifier not 0, a length that
// holds no function code or more than the largest PDU).
std::optional<std::size_t> MbapAduSize(std::span<const std::uint8_t> data);

// One complete ADU (exactly MbapAduSize bytes); nullopt otherwise.
std::optional<MbapAdu> ParseMbap(std::span<const std::uint8_t> adu);

Bytes MbapFrame(std::uint16_t transaction, std::uint8_t unit, std::span<const std::uint8_t> pdu);

// The request for an RTU frame (station, PDU, CRC): the station becomes the
// unit identifier, the CRC stays behind. Empty for fewer than four bytes.
Bytes MbapFromRtu(std::span<const std::uint8_t> rtu, std::uint16_t transaction);

// The RTU frame an ADU stands for: unit, PDU and their CRC.
Bytes RtuFromMbap(const MbapAdu& adu);

}  // namespace kv27
