#pragma once

#include "Link.h"
#include "Terminal.h"
#include "protocol/RegisterMap.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace serial {
class PortMap;
class SerialLibrary;
class QtSerialLibrary;
}  // namespace serial
namespace line {
class Line;
}

namespace ctl {

class NetworkModule;

// The line a kv27-ctl command works on: the port resolved as the console
// resolves it, opened (a network line through its module), and the
// command's requests on it, each failure said the one way.
class Session : public Terminal {
public:
    // Whose settings hold the COM map and the module's guard values.
    static constexpr const char* kConsoleApp = "kv27-console";

    Session(Options options, std::FILE* out, std::FILE* err);
    ~Session() override;

    // SIGINT or SIGTERM: a watch ends after the reading in flight, with its
    // summary; anything else ends after the request in flight.
    void Interrupt();

protected:
    using Temperatures = std::array<std::optional<std::int16_t>, kv27::kChannelCount>;

    Exit Open(std::uint32_t baud, int parity, int stopBits);
    // The line library for `map`: its serial ports, and any network line in
    // it. Fails (said) only when a network line's module cannot be loaded.
    Exit MakeLibrary(serial::PortMap map);
    // The network module, loaded on first use; nullptr after saying why not.
    const NetworkModule* Network(Exit& code);
    QString PortName() const;

    // One request, unless interrupted (Exit::Failure then).
    Reply Call(const Bytes& request);
    // Steps that belong together, on the line's sequencer: stops at the
    // first failure, says why on standard error; the line follows the module
    // to new settings (through Open). `station` is read when they have ended:
    // a run that moves the module names it where it answers by then.
    bool RunSteps(std::vector<line::Step> steps, const std::uint8_t& station, Exit& code);
    // Says on standard error why a request failed; its exit status.
    Exit Say(const Reply& reply, std::uint8_t station);
    // One request; on failure says why on standard error.
    std::optional<Bytes> Ask(const Bytes& request, std::uint8_t station, Exit& code);
    std::optional<std::uint16_t> AskValue(const Bytes& request, std::uint8_t station, Exit& code);
    // A failure is left to the caller to say; `failed` (when given) gets its reply.
    std::optional<Temperatures> AskTemperatures(std::uint8_t station, Exit& code, qint64* at = nullptr,
                                                Reply* failed = nullptr);
    std::optional<std::array<std::int16_t, kv27::kChannelCount>> AskOffsets(std::uint8_t station, Exit& code);
    Exit CheckBack(const QString& what, std::uint16_t written, std::uint16_t read);

    std::unique_ptr<serial::QtSerialLibrary> library_;
    std::unique_ptr<NetworkModule> netModule_;    // loaded for the first network line
    std::unique_ptr<serial::SerialLibrary> net_;  // over library_ when the map has a network line
    std::unique_ptr<line::Line> line_;
    std::unique_ptr<Link> link_;
    int portNumber_ = 0;
    bool opened_ = false;  // the port has opened once: later opens are the same adapter
    QString device_;
    Exit followed_ = Exit::Done;  // how the last reopen to follow the module went
};

}  // namespace ctl
