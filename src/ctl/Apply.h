#pragma once

#include "ProfileCommand.h"

namespace ctl {

// kv27-ctl apply: a profile written to the module, read back and compared.
class ApplyCommand : public ProfileCommand {
public:
    using ProfileCommand::ProfileCommand;
    std::string_view Name() const override { return "apply"; }

protected:
    Exit Run() override;
    std::optional<records::Kind> RecordKind() const override { return records::Kind::Apply; }
};

}  // namespace ctl
