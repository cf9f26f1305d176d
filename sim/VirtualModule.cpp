/*
 * Plays one module as a Modbus RTU slave. Handle checks a frame's size, CRC and address, then
 * dispatches on the function code to read holding registers, write one register or write a block
 * of offsets; a bad request gets an exception reply. Writes to line settings, restart and reset
 * are staged in pendingLine_ and pendingRestart_ and take effect only in ReplySent, so the reply
 * still goes out under the old settings. A temperature reading combines the set temperature with
 * drift, gain, sensor error, noise and offset, timed by the injected clock.
 */
#include "VirtualModule.h"

#include "Module1.h"

#include <algorithm>

namespace kv27::sim {
namespace {

constexpr std::size_t kCrcSize = 2;
constexpr std::uint16_t kMaxReadCount = 125;   // what fits a 256-byte reply
constexpr std::uint16_t kMaxWriteCount = 123;  // what fits a 256-byte request

// Big-endian, as Modbus orders bytes; the caller must have checked that pos + 1 is inside the
// span.
std::uint16_t Be16(std::span<const std::uint8_t> b, std::size_t pos) {
    return static_cast<std::uint16_t>(b[pos] << 8 | b[pos + 1]);
}

void PutBe16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
}

// Offsets and temperatures each take kChannelCount consecutive registers, starting at kOffset1 and
// kTemperature1.
bool IsOffset(std::uint16_t reg) { return reg >= reg::kOffset1 && reg < reg::kOffset1 + kChannelCount; }
bool IsTemperature(std::uint16_t reg) { return reg >= reg::kTemperature1 && reg < reg::kTemperature1 + kChannelCount; }
bool ValidChannel(int channel) { return channel >= 1 && channel <= kChannelCount; }

}  // namespace

// A baud position past kBaudRates falls back to 9600 so BaudRate() stays in range; the other
// positions are kept as given. powerUpMs_ calls clock_, which is safe only because clock_ is
// declared, and so initialised, before it.
VirtualModule::VirtualModule(const ModuleConfig& config, Clock clock)
    : clock_(std::move(clock)),
      address_(config.address),
      baudPosition_(config.baudPosition < kBaudRates.size() ? config.baudPosition : kBaud9600Position),
      stopBitsPosition_(config.stopBitsPosition),
      parityPosition_(config.parityPosition),
      id_(config.id),
      temperatures_(config.temperatures),
      offsets_(config.offsets),
      errorChannels_(config.errorChannels),
      restartGuard_(config.restartGuard),
      resetGuard_(config.resetGuard),
      drift_(config.drift ? std::optional<Drift>(*config.drift) : std::nullopt),
      keepsOffsets_(config.keepsOffsets),
      sensorErrors_(config.sensorErrors),
      noise_(config.noise ? std::optional<SensorNoise>(*config.noise) : std::nullopt),
      gainPpm_(config.gainPpm),
      powerUpMs_(clock_()) {}

// An unplugged module matches no line. Otherwise the baud rate must equal the current one and the
// stop bits must agree.
bool VirtualModule::Understands(const LineSettings& line) const {
    if (!plugged_) return false;
    if (line.baud != BaudRate()) return false;
    // A pseudo-terminal only knows one or two stop bits, so a module set to 1.5
    // never matches, as no PC port could talk to it either.
    switch (stopBitsPosition_) {
        case kStopBits1Position: return !line.twoStopBits;
        case kStopBits2Position: return line.twoStopBits;
        default: return false;
    }
}

// Applies anything still staged first, so the address test uses what the previous request set. A
// frame needs an address, a function code and a CRC; a shorter one, a bad CRC or another station's
// address gets silence.
std::optional<Bytes> VirtualModule::Handle(std::span<const std::uint8_t> frame) {
    ReplySent();
    if (!plugged_) return std::nullopt;
    if (frame.size() < 2 + kCrcSize || !CheckCRC(frame, frame.size())) return std::nullopt;
    if (frame[0] != address_ && frame[0] != kBroadcastAddress) return std::nullopt;
    const auto pdu = frame.subspan(1, frame.size() - 1 - kCrcSize);  // function code and data
    // pdu[0] is the function code; any other code gets an Illegal Function exception.
    switch (pdu[0]) {
        case kFnReadHolding: return ReadHolding(pdu);
        case kFnWriteSingle: return WriteSingle(pdu, frame);
        case kFnWriteMultiple: return WriteMultiple(pdu);
        default: return Exception(pdu[0], kExIllegalFunction);
    }
}

// Applies the staged line parameters as one set, then restarts by moving powerUpMs_ to now, which
// opens the reset window again. Both pending states are cleared, so a second call changes nothing.
void VirtualModule::ReplySent() {
    if (pendingLine_) {
        address_ = pendingLine_->address;
        baudPosition_ = pendingLine_->baudPosition;
        stopBitsPosition_ = pendingLine_->stopBitsPosition;
        parityPosition_ = pendingLine_->parityPosition;
        pendingLine_.reset();
    }
    if (pendingRestart_) {
        pendingRestart_ = false;
        powerUpMs_ = clock_();
    }
}

// Expects exactly a function code, a first register and a count. Registers are counted in 32 bits
// so a range past 0xFFFF fails instead of wrapping: first 0xFFFE with count 3 fails on the third.
// Any register that cannot be read turns the whole reply into an exception. The byte count is at
// most 250.
Bytes VirtualModule::ReadHolding(std::span<const std::uint8_t> pdu) {
    if (pdu.size() != 5) return Exception(pdu[0], kExIllegalValue);
    const std::uint16_t first = Be16(pdu, 1);
    const std::uint16_t count = Be16(pdu, 3);
    if (count == 0 || count > kMaxReadCount) return Exception(pdu[0], kExIllegalValue);
    Bytes reply{address_, kFnReadHolding, static_cast<std::uint8_t>(count * 2)};
    for (std::uint32_t r = first; r < std::uint32_t{first} + count; ++r) {
        if (r > 0xFFFF) return Exception(pdu[0], kExIllegalAddress);
        const Result v = ReadRegister(static_cast<std::uint16_t>(r));
        if (v.exception) return Exception(pdu[0], v.exception);
        PutBe16(reply, v.value);
    }
    AppendCRC(reply);
    return reply;
}

Bytes VirtualModule::WriteSingle(std::span<const std::uint8_t> pdu, std::span<const std::uint8_t> frame) {
    if (pdu.size() != 5) return Exception(pdu[0], kExIllegalValue);
    // The echo is taken before the write: a new station address answers under the old one.
    Bytes reply(frame.begin(), frame.end() - kCrcSize);
    reply[0] = address_;
    // WriteRegister gives 0 on success or a Modbus exception code.
    if (const std::uint8_t ex = WriteRegister(Be16(pdu, 1), Be16(pdu, 3), false)) {
        return Exception(pdu[0], ex);
    }
    AppendCRC(reply);
    return reply;
}

// byteCount must be count*2, and the PDU must hold exactly that many bytes after its 6-byte head:
// count 2 needs byteCount 4 and a 10-byte PDU.
Bytes VirtualModule::WriteMultiple(std::span<const std::uint8_t> pdu) {
    if (pdu.size() < 6) return Exception(pdu[0], kExIllegalValue);
    const std::uint16_t first = Be16(pdu, 1);
    const std::uint16_t count = Be16(pdu, 3);
    const std::uint8_t byteCount = pdu[5];
    if (count == 0 || count > kMaxWriteCount || byteCount != count * 2 || pdu.size() != 6u + byteCount) {
        return Exception(pdu[0], kExIllegalValue);
    }
    // All or nothing: check every register before any of them changes.
    for (std::uint32_t r = first; r < std::uint32_t{first} + count; ++r) {
        if (r > 0xFFFF || !IsOffset(static_cast<std::uint16_t>(r))) return Exception(pdu[0], kExIllegalAddress);
    }
    for (std::uint16_t i = 0; i < count; ++i) {
        // Cannot fail: every register was checked as an offset above, and offset writes return 0.
        WriteRegister(static_cast<std::uint16_t>(first + i), Be16(pdu, 6 + 2 * i), true);
    }
    Bytes reply{address_, kFnWriteMultiple};
    PutBe16(reply, first);
    PutBe16(reply, count);
    AppendCRC(reply);
    return reply;
}

// Line settings read back as they are now, not as staged. An unmapped register gives Illegal
// Address.
VirtualModule::Result VirtualModule::ReadRegister(std::uint16_t r) const {
    switch (r) {
        case reg::kStationAddress: return {address_};
        case reg::kBaudRate: return {baudPosition_};
        case reg::kStopBits: return {stopBitsPosition_};
        case reg::kParity: return {parityPosition_};
        case reg::kId: return {id_};
        default: break;
    }
    if (IsTemperature(r)) return {TemperatureRegisterValue(r - reg::kTemperature1 + 1)};
    if (IsOffset(r)) return {ToRegister(offsets_[r - reg::kOffset1])};
    return {0, kExIllegalAddress};
}

// Offsets can be written singly or in a block; a keeps-offsets module reports success but keeps
// its old value. Every other register takes single writes only. Line settings are range-checked,
// then staged. A restart needs the exact restart guard. A reset needs the reset guard within
// kResetWindowMs of power-up: a power-up at 1000 ms allows it until 3000 ms.
std::uint8_t VirtualModule::WriteRegister(std::uint16_t r, std::uint16_t value, bool multiple) {
    if (IsOffset(r)) {
        if (!keepsOffsets_) offsets_[r - reg::kOffset1] = static_cast<std::int16_t>(value);
        return 0;
    }
    if (multiple) return kExIllegalAddress;
    switch (r) {
        case reg::kStationAddress:
            if (value < 1 || value > kMaxStationAddress) return kExIllegalValue;
            Pending().address = static_cast<std::uint8_t>(value);
            return 0;
        case reg::kBaudRate:
            if (value >= kBaudRates.size()) return kExIllegalValue;
            Pending().baudPosition = static_cast<std::uint8_t>(value);
            return 0;
        case reg::kStopBits:
            if (value >= kStopBitsNames.size()) return kExIllegalValue;
            Pending().stopBitsPosition = static_cast<std::uint8_t>(value);
            return 0;
        case reg::kParity:
            if (value >= kParityNames.size()) return kExIllegalValue;
            Pending().parityPosition = static_cast<std::uint8_t>(value);
            return 0;
        case reg::kRestart:
            if (value != restartGuard_) return kExIllegalValue;
            pendingRestart_ = true;
            return 0;
        case reg::kResetComm:
            if (value != resetGuard_ || clock_() - powerUpMs_ > kResetWindowMs) return kExIllegalValue;
            // Stages all four factory line settings at once and overrides any change staged
            // earlier.
            Pending() = {kDefaultStationAddress, kBaud9600Position, kStopBits1Position, kParityNonePosition};
            return 0;
        default: return kExIllegalAddress;
    }
}

// The first staged write copies the current settings, so writing one parameter leaves the other
// three as they are.
VirtualModule::LineParams& VirtualModule::Pending() {
    if (!pendingLine_) pendingLine_ = LineParams{address_, baudPosition_, stopBitsPosition_, parityPosition_};
    return *pendingLine_;
}

// The function code with the exception flag set, then the code, then the CRC, under the module's
// current address.
Bytes VirtualModule::Exception(std::uint8_t function, std::uint8_t code) const {
    Bytes reply{address_, static_cast<std::uint8_t>(function | kExceptionFlag), code};
    AppendCRC(reply);
    return reply;
}

std::int16_t VirtualModule::Offset(int channel) const {
    return ValidChannel(channel) ? offsets_[channel - 1] : std::int16_t{0};
}

// Order: error channel, drift's error mark, drift's value, then gain, sensor error, noise and
// offset. Gain is raw*ppm/1e6 rounded half away from zero: raw 250 with 2000 ppm gives 0.5, which
// rounds to 1 tenth, and raw -250 gives -1.
std::uint16_t VirtualModule::TemperatureRegisterValue(int channel) const {
    if (!ValidChannel(channel)) return 0;
    const auto i = static_cast<std::size_t>(channel - 1);
    if (errorChannels_[i]) return ToRegister(kTemperatureErrorMark);
    std::int16_t raw = temperatures_[i];
    const std::int64_t now = clock_();
    if (drift_) {
        if (drift_->ErrorMark(channel, now)) return ToRegister(kTemperatureErrorMark);
        raw = drift_->Tenths(channel, raw, now);
    }
    // The gain's share to the nearest tenth, as the module's converter rounds.
    constexpr std::int64_t kMillion = 1'000'000;
    const std::int64_t scaled = std::int64_t{raw} * gainPpm_[i];
    const auto gain = static_cast<int>((scaled + (scaled < 0 ? -kMillion / 2 : kMillion / 2)) / kMillion);
    const int sensed = raw + gain + sensorErrors_[i] + (noise_ ? noise_->Tenths(channel, now) : 0);
    // Saturate rather than wrap: a large offset must not turn heat into frost.
    // Nor may a sum land on the error mark, which only a fault reports.
    int v = std::clamp(sensed + offsets_[i], -32768, 32767);
    // A result that lands on the error mark is moved one tenth up.
    if (v == kTemperatureErrorMark) v = kTemperatureErrorMark + 1;
    return ToRegister(static_cast<std::int16_t>(v));
}

void VirtualModule::SetTemperature(int channel, std::int16_t tenths) {
    if (ValidChannel(channel)) temperatures_[channel - 1] = tenths;
}

// Changes only the set temperatures; offsets, faults, drift, gain and noise still apply when the
// registers are read.
void VirtualModule::SetBath(std::int16_t tenths) { temperatures_.fill(tenths); }

void VirtualModule::SetChannelError(int channel, bool error) {
    if (ValidChannel(channel)) errorChannels_[channel - 1] = error;
}

}  // namespace kv27::sim
