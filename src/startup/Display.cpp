/*
 * Decides from environment variables and Qt's arguments whether a window system can be expected
 * before Qt starts, and gives the line shown when it cannot. The two-argument form takes its
 * lookup as a parameter, so it can run without the real environment; the one-argument form passes
 * it getenv.
 */
#include "Display.h"

#include <cstdlib>

namespace startup {

bool DisplayExpected(const std::vector<std::string>& qtArgs, const EnvironmentLookup& environment) {
    // Any one of these variables is enough; one set to an empty string counts as unset.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (!environment(name).empty()) return true;
    // Qt takes its options with one dash or two.
    for (const std::string& arg : qtArgs)
        if (arg == "-platform" || arg == "--platform") return true;
    // Only the option's name is checked, not the platform named after it.
    return false;
}

bool DisplayExpected(const std::vector<std::string>& qtArgs) {
    return DisplayExpected(qtArgs, [](const char* name) {
        const char* value = std::getenv(name);
        return std::string(value ? value : "");
    });
}

std::string NoDisplayText() {
    return "kv27-console needs a display (neither DISPLAY nor WAYLAND_DISPLAY is set): start it in a desktop "
           "session, or under a virtual display: xvfb-run -a kv27-console";
}

}  // namespace startup
