#pragma once

#include "CommandLine.h"

#include <QString>

namespace startup {

// Whether the window takes replies as soon as they are complete: the
// --fast-replies option, else [Config] FastReplies=1 in the settings of
// `app`. Off, the window keeps its 300 ms settle time.
bool FastReplies(const ConsoleOptions& options, const QString& app);

}  // namespace startup
