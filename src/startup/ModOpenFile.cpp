/*
 * Passes the file, directory and show command straight to the platform opener.
 */
#include "ModOpenFile.h"

#include "platform/ShellOpen.h"

namespace startup {

void ShellOpen(const QString& file, const QString& directory, int showCommand) {
    platform::ShellOpen(file, directory, showCommand);
}

}  // namespace startup
