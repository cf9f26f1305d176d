#pragma once

#include <string>

class QLibrary;

namespace ctl {

// Loads one of kv27-ctl's modules into `library`: beside the program (a
// build tree), else where the package installs it. It stays loaded (a
// QLibrary never unloads on its own); false with the reason in `error`.
bool LoadModule(QLibrary& library, const char* file, std::string& error);

}  // namespace ctl
