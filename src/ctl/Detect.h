#pragma once

#include "Context.h"

namespace ctl {

// kv27-ctl detect: the console's detection over every port and rate.
class DetectCommand : public Context {
public:
    using Context::Context;
    std::string_view Name() const override { return "detect"; }

protected:
    Exit Run() override;
    // Detection opens port after port itself.
    bool OpensPort() const override { return false; }
};

}  // namespace ctl
