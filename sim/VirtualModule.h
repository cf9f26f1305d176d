#pragma once

// The KV27-N as the console sees it: its registers and how it answers one
// request frame. No I/O and no clock of its own, so tests drive it in process
// (power-up windows included) and the pty transport serves it on a line.

#include "Bytes.h"
#include "Drift.h"
#include "RegisterMap.h"
#include "SensorNoise.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace kv27::sim {

struct ModuleConfig {
    std::uint8_t address = kDefaultStationAddress;
    std::uint8_t baudPosition = kBaud9600Position;
    std::uint8_t stopBitsPosition = kStopBits1Position;
    std::uint8_t parityPosition = kParityNonePosition;
    std::uint16_t id = 0;
    std::array<std::int16_t, kChannelCount> temperatures{250, -200, 123, 0};  // tenths of a degree
    std::array<std::int16_t, kChannelCount> offsets{};
    std::array<bool, kChannelCount> errorChannels{};
    std::uint16_t restartGuard = kDefaultRestartGuard;
    std::uint16_t resetGuard = kDefaultResetGuard;
    std::optional<DriftConfig> drift;  // none: temperatures stay as set
    // A faulty module: it answers offset writes but keeps its offsets, so
    // reading them back shows the write did not take.
    bool keepsOffsets = false;
    // What each sensor reads off, in tenths: the module adds its offset on
    // top, as a real module trims a sensor it cannot tell is wrong.
    std::array<std::int16_t, kChannelCount> sensorErrors{};
    std::optional<NoiseConfig> noise;  // none: every reading as the temperature says
    // Each sensor's gain error in parts per million: it reads the temperature
    // times (1 + gain), so an offset can put it right at one temperature only.
    std::array<std::int32_t, kChannelCount> gainPpm{};
};

// What the other end set on the line: what a real module could notice of it.
struct LineSettings {
    std::uint32_t baud = 0;
    bool twoStopBits = false;
};

class VirtualModule {
public:
    using Clock = std::function<std::int64_t()>;  // monotonic milliseconds
    static constexpr std::int64_t kResetWindowMs = 2000;
    // Valid unicast station addresses (0 is broadcast, 248..255 reserved).
    static constexpr std::uint16_t kMaxStationAddress = 247;

    // Powers up at the clock's current time.
    VirtualModule(const ModuleConfig& config, Clock clock);

    // Whether this module would make sense of a line set up like that. Parity is
    // not part of it: pseudo-terminals drop the parity setting (see PtyTransport).
    bool Understands(const LineSettings& line) const;

    // The reply to one received frame (CRC included), or nullopt when the module
    // stays silent: bad CRC, too short, or addressed to another station.
    // Replies carry the module's own station address, also to a broadcast.
    std::optional<Bytes> Handle(std::span<const std::uint8_t> frame);

    // The reply to the last request has left the module: written line settings,
    // a restart or a reset take effect now. Handle() also applies anything still
    // pending first, so forgetting this call cannot lose a write.
    void ReplySent();

    std::uint8_t Address() const { return address_; }
    std::uint8_t BaudPosition() const { return baudPosition_; }
    std::uint32_t BaudRate() const { return kBaudRates[baudPosition_]; }
    std::uint8_t StopBitsPosition() const { return stopBitsPosition_; }
    std::uint8_t ParityPosition() const { return parityPosition_; }
    std::uint16_t Id() const { return id_; }
    std::int16_t Offset(int channel) const;
    std::int64_t PowerUpMs() const { return powerUpMs_; }
    // The value the temperature register of channel 1..4 reports.
    std::uint16_t TemperatureRegisterValue(int channel) const;

    // Taken off the line: it hears nothing and answers nothing from now on.
    void Unplug() { plugged_ = false; }
    bool Plugged() const { return plugged_; }

    void SetTemperature(int channel, std::int16_t tenths);
    // Every sensor in a bath at `tenths`: each channel's temperature is the bath's.
    void SetBath(std::int16_t tenths);
    void SetChannelError(int channel, bool error);

private:
    struct LineParams {
        std::uint8_t address;
        std::uint8_t baudPosition;
        std::uint8_t stopBitsPosition;
        std::uint8_t parityPosition;
    };
    struct Result {  // a register read or write: a value or a Modbus exception code
        std::uint16_t value = 0;
        std::uint8_t exception = 0;
    };

    Bytes ReadHolding(std::span<const std::uint8_t> pdu);
    Bytes WriteSingle(std::span<const std::uint8_t> pdu, std::span<const std::uint8_t> frame);
    Bytes WriteMultiple(std::span<const std::uint8_t> pdu);
    Result ReadRegister(std::uint16_t reg) const;
    std::uint8_t WriteRegister(std::uint16_t reg, std::uint16_t value, bool multiple);
    Bytes Exception(std::uint8_t function, std::uint8_t code) const;
    LineParams& Pending();

    Clock clock_;
    std::uint8_t address_;
    std::uint8_t baudPosition_;
    std::uint8_t stopBitsPosition_;
    std::uint8_t parityPosition_;
    std::uint16_t id_;
    std::array<std::int16_t, kChannelCount> temperatures_;
    std::array<std::int16_t, kChannelCount> offsets_;
    std::array<bool, kChannelCount> errorChannels_;
    std::uint16_t restartGuard_;
    std::uint16_t resetGuard_;
    std::optional<Drift> drift_;
    bool keepsOffsets_;
    std::array<std::int16_t, kChannelCount> sensorErrors_;
    std::optional<SensorNoise> noise_;
    std::array<std::int32_t, kChannelCount> gainPpm_;
    std::int64_t powerUpMs_;
    std::optional<LineParams> pendingLine_;
    bool pendingRestart_ = false;
    bool plugged_ = true;
};

}  // namespace kv27::sim
