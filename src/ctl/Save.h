#pragma once

#include "Context.h"

namespace ctl {

// kv27-ctl save: the module's configuration into a profile file.
class SaveCommand : public Context {
public:
    using Context::Context;
    std::string_view Name() const override { return "save"; }

protected:
    Exit Run() override;
};

}  // namespace ctl
