#pragma once

#include "Context.h"

namespace ctl {

// kv27-ctl ports: the COM numbers and the devices they stand for.
class PortsCommand : public Context {
public:
    using Context::Context;
    std::string_view Name() const override { return "ports"; }

protected:
    Exit Run() override;
    bool OpensPort() const override { return false; }
};

}  // namespace ctl
