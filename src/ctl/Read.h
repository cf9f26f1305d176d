#pragma once

#include "Context.h"

namespace ctl {

// kv27-ctl read: temperatures, offsets, settings, ID, or all of them.
class ReadCommand : public Context {
public:
    using Context::Context;
    std::string_view Name() const override { return "read"; }

protected:
    Exit Run() override;
};

}  // namespace ctl
