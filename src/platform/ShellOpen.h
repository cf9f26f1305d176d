#pragma once

#include <QString>

#include <functional>

namespace platform {

// Opens a file or web address with the user's default program. The show
// command is kept for the caller's intent; the desktop decides the rest.
void ShellOpen(const QString& file, const QString& directory, int showCommand);

using ShellOpenHook = std::function<void(const QString& file, const QString& directory, int showCommand)>;
void SetShellOpenHook(ShellOpenHook hook);

}  // namespace platform
