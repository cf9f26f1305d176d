#pragma once

#include "Context.h"

namespace ctl {

// kv27-ctl restart and reset: one guarded write each (the module's guard
// values from the console's settings).
class RestartCommand : public Context {
public:
    // `restart`: restart; else reset.
    RestartCommand(Options options, std::FILE* out, std::FILE* err, bool restart)
        : Context(std::move(options), out, err), restart_(restart) {}
    std::string_view Name() const override { return restart_ ? "restart" : "reset"; }

protected:
    Exit Run() override { return Guarded(restart_); }
    std::optional<records::Kind> RecordKind() const override {
        return restart_ ? records::Kind::Restart : records::Kind::Reset;
    }

private:
    bool restart_;
};

}  // namespace ctl
