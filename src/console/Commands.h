#pragma once

#include <QCoreApplication>
#include "profile/Profile.h"
#include "protocol/Bytes.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace line {
class Exchange;
struct Result;
}  // namespace line

namespace console {

class Controls;
class frmMain;

// What a button asks of the module; the request text is built from it.
enum class ButtonRequest {
    ReadTemperature1,
    ReadTemperature2,
    ReadTemperature3,
    ReadTemperature4,
    ReadAllTemperatures,
    ResetComm,
    ReadId,
    ReadStationAddress,
    ReadBaudRate,
    ReadOffset1,
    ReadOffset2,
    ReadOffset3,
    ReadOffset4,
    ReadAllOffsets,
    ReadStopBits,
    ReadParity,
    Restart,
    WriteStationAddress,
    WriteBaudRate,
    WriteStopBits,
    WriteParity,
    WriteOffset1,
    WriteOffset2,
    WriteOffset3,
    WriteOffset4,
    WriteAllOffsets,
};

// Whether a button writes to the module, and so has its record first, and
// what the record calls it.
enum class Writes { No, Value, Restart, Reset };

// One command button: the text boxes it blanks and the list it deselects
// before sending, the list that must have a selection, the CmdType it sets,
// whether it writes.
struct ButtonSpec {
    const char* button;
    std::array<const char*, 4> blank;
    const char* deselect;
    const char* needsSelection;
    int cmdType;
    ButtonRequest request;
    Writes writes;
};

// A button's request and, for a write, what it asks the module to hold.
struct ButtonAsk {
    Bytes request;
    std::uint8_t station = 0;
    profile::Profile written;
};

std::span<const ButtonSpec> CommandButtons();

// A plain decimal number as typed ("12.7", "-0.05", " 3 "), read the same
// whatever the system's locale; nullopt for anything else.
std::optional<double> ParseDecimal(const QString& text);

// The station in "地址" that a request goes to: a plain decimal number,
// rounded to a whole one (ties to even), from 0 (broadcast) to 255. Anything
// else is refused with a message, and nullopt. Every user of the box reads it
// through this.
std::optional<std::uint8_t> TargetAddress(const Controls& ui);

// The module's guard values: the settings' [Module] entries, else the defaults.
std::uint16_t RestartGuard();
std::uint16_t ResetGuard();

// The command buttons of the main window: one generic handler reads the table.
class Commands {
    Q_DECLARE_TR_FUNCTIONS(console::Commands)

public:
    Commands(frmMain& window, line::Exchange& exchange);

    void Connect();
    void Click(const ButtonSpec& entry);
    // Appends the CRC and hands the frame to the exchange, which writes it
    // when the line is free; warns when the port is closed. `done` hears
    // how it ended.
    void SendCommand(const Bytes& request, int cmdType = 0, std::uint16_t guard = 0,
                     std::function<void(const line::Result&)> done = {});

    // The records: asked for every write before it goes out, with what it
    // asks the module to hold; what it hands back hears how the write ended,
    // and nothing refuses the write (it has said why).
    using WriteRecorder = std::function<std::optional<std::function<void(const line::Result&)>>(
        Writes, std::uint8_t station, const profile::Profile& written)>;
    void SetRecorder(WriteRecorder recorder) { recorder_ = std::move(recorder); }

private:
    std::optional<ButtonAsk> BuildRequest(const ButtonSpec& entry);
    std::optional<Bytes> Write(std::uint8_t aa, ButtonRequest request, profile::Profile& written);
    std::optional<std::int16_t> Offset(int channel);
    int Position(const char* list) const;
    void ResetOffsets();

    frmMain& w_;
    line::Exchange& exchange_;
    WriteRecorder recorder_;
};

}  // namespace console
