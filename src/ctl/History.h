#pragma once

#include "Context.h"

namespace ctl {

// kv27-ctl history: the records of what was done to modules, newest first,
// from the plant database when the station has one, else from this PC.
class HistoryCommand : public Context {
public:
    using Context::Context;
    std::string_view Name() const override { return "history"; }

protected:
    Exit Run() override { return History(); }
    bool OpensPort() const override { return false; }

private:
    Exit History();
    Exit PendingCount(records::Journal& journal);
};

}  // namespace ctl
