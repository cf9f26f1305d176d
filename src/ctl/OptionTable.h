#pragma once

// kv27-ctl's options as one table: each option's name, its value, its help
// line and what it writes into Options. The help text is printed from it.

#include "CommandLine.h"

#include <span>
#include <string>

namespace ctl {

struct OptionRow {
    const char* name;
    const char* valueName;  // nullptr: a flag
    const char* help;
    const char* allowed;  // what the error says it takes; nullptr: the rates
    bool (*apply)(Options& o, const std::string& value);
};

// Every option, in the order --help lists them.
std::span<const OptionRow> OptionRows();
// The row of `name` (with its dashes); nullptr for no option.
const OptionRow* FindOption(const std::string& name);

}  // namespace ctl
