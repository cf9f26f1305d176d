#pragma once

#include <QString>

namespace startup {

// Show commands understood by ShellOpen (the values the console was written against).
inline constexpr int kShowNoActivate = 4;

// Hands a file or web address to the user's default program; the outcome is
// not reported, the caller has nothing useful to do with it.
void ShellOpen(const QString& file, const QString& directory, int showCommand);

}  // namespace startup
