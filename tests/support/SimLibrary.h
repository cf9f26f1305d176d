#pragma once

// The scripted line library with a virtual module (kv27-sim's model) on one
// port: a frame written while the port is set up as the module understands
// it is handled by the model, and its answer is there for the next poll. The
// module takes written line settings at once, as on the real line, so a test
// sees the console follow it (or lose it).

#include "FakeSerialLibrary.h"
#include "VirtualModule.h"
#include "platform/TickCount.h"
#include "serial/Global.h"

#include <optional>

class SimLibrary : public FakeSerialLibrary {
public:
    explicit SimLibrary(int port, const kv27::sim::ModuleConfig& config = {}) : port_(port) { Plug(config); }

    // A module fresh from the box (or as configured) on the line.
    void Plug(const kv27::sim::ModuleConfig& config) {
        module.emplace(config, [] { return static_cast<std::int64_t>(platform::GetTickCount()); });
    }

    // None: no module on the line, every request goes unanswered.
    std::optional<kv27::sim::VirtualModule> module;

    int sio_write(int port, const char* buf, int len) override {
        const int n = FakeSerialLibrary::sio_write(port, buf, len);
        if (port != port_ || !module || n <= 0) return n;
        const PortState& state = ports[port];
        const kv27::sim::LineSettings line{static_cast<std::uint32_t>(Global::CodeToBaud(state.baudCode)),
                                           (state.mode & serial::SerialLibrary::kStop2) != 0};
        if (!module->Understands(line)) return n;
        const Bytes frame(buf, buf + len);
        const auto reply = module->Handle(frame);
        if (reply) Push(port, *reply);
        module->ReplySent();
        return n;
    }

private:
    int port_;
};
