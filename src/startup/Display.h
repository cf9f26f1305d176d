#pragma once

// Whether the console can expect a window system before Qt is asked for one.
// Qt without a display aborts with advice to reinstall; the console says what
// is missing instead. Plain C++: decided from the environment and the
// arguments alone, without Qt.

#include <functional>
#include <string>
#include <vector>

namespace startup {

// Reads an environment variable; empty when it is not set.
using EnvironmentLookup = std::function<std::string(const char* name)>;

// True when a platform was chosen (QT_QPA_PLATFORM, or -platform among Qt's
// arguments) or an X or Wayland display is named; false when Qt would find no
// window system to start.
bool DisplayExpected(const std::vector<std::string>& qtArgs, const EnvironmentLookup& environment);

// The same from the process's own environment.
bool DisplayExpected(const std::vector<std::string>& qtArgs);

// The one line said without a display, with the way out.
std::string NoDisplayText();

}  // namespace startup
