#pragma once

#include "Context.h"

namespace ctl {

// kv27-ctl scan: the stations that answer, as the scan window finds them.
class ScanCommand : public Context {
public:
    using Context::Context;
    std::string_view Name() const override { return "scan"; }

protected:
    Exit Run() override;
};

}  // namespace ctl
