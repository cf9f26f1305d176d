#pragma once

#include "Context.h"

#include <memory>

namespace ctl {

// A command that writes a profile file to modules (apply, commission): the
// file is read and checked whole before the port is touched.
class ProfileCommand : public Context {
public:
    ProfileCommand(Options options, std::FILE* out, std::FILE* err);
    ~ProfileCommand() override;

protected:
    // A bad profile is said before the port is touched.
    Exit Prepare() override;
    const profile::Profile* Wanted() const override { return wanted_.get(); }

    std::unique_ptr<profile::Profile> wanted_;  // read before the port opens
};

}  // namespace ctl
