#pragma once

#include "ProfileCommand.h"

namespace ctl {

// kv27-ctl commission: the end-of-line loop, module after module, each with
// its record (kept by the run itself, one per module).
class CommissionCommand : public ProfileCommand {
public:
    using ProfileCommand::ProfileCommand;
    std::string_view Name() const override { return "commission"; }

protected:
    Exit Run() override { return Commission(); }

private:
    Exit Commission();
    // Waits until a module answers (factory settings first, then a probe at
    // every rate); false when interrupted, or the port is gone.
    bool FindModule(std::uint8_t& station, Exit& code);
    // Waits until the module at `station` has been silent for a while.
    void AwaitRemoval(std::uint8_t station);
    // One module from found to verified: its report row and how it ended;
    // `station` becomes the address it answers at by then.
    Exit CommissionOne(std::uint8_t& station, Fields& row);
};

}  // namespace ctl
