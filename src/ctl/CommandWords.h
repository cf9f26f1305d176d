#pragma once

// kv27-ctl's command words (the command and its arguments) and the checks
// that only the whole command line can make: which stations a command takes,
// which options go with it.

#include "CommandLine.h"

#include <string>
#include <vector>

namespace ctl {

// The command and its arguments into `o`; false with one line in `error`.
bool ParseCommand(const std::vector<std::string>& words, Options& o, std::string& error);
// What no single value shows: a combination that makes no sense.
bool CheckTogether(const Options& o, std::string& error);

}  // namespace ctl
