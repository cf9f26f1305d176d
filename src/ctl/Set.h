#pragma once

#include "Context.h"

namespace ctl {

// kv27-ctl set: one value written, then read back where the module answers
// from then on.
class SetCommand : public Context {
public:
    using Context::Context;
    std::string_view Name() const override { return "set"; }

protected:
    Exit Run() override;
    std::optional<records::Kind> RecordKind() const override { return records::Kind::Set; }

private:
    // set offset(s): written, read back and compared.
    Exit SetOffsets(std::uint8_t station, Fields& fields);
};

}  // namespace ctl
