#pragma once

#include "Context.h"

namespace ctl {

// kv27-ctl watch: the temperatures of one or more stations at a steady pace
// until interrupted.
class WatchCommand : public Context {
public:
    using Context::Context;
    std::string_view Name() const override { return "watch"; }

protected:
    Exit Run() override;
};

}  // namespace ctl
