#pragma once

#include "Context.h"

namespace ctl {

// kv27-ctl listen: another master's traffic heard on the line, nothing sent.
class ListenCommand : public Context {
public:
    using Context::Context;
    std::string_view Name() const override { return "listen"; }

protected:
    Exit Run() override;
};

}  // namespace ctl
