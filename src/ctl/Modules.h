#pragma once

#include <string>

namespace ctl {

// Opens one of kv27-ctl's modules: beside the program (a build tree), else
// where the package installs it. The handle, never closed (the module stays
// loaded); nullptr with the reason in `error`.
void* OpenModule(const char* file, std::string& error);

}  // namespace ctl
