#pragma once

#include <QString>

#include <cstdint>

namespace line {

// The module's guard values for a restart and a reset of its communication
// parameters: the settings' [Module] RestartGuard and ResetGuard of `app`
// (hexadecimal text), else the built-in defaults. The window and the
// command-line tool read the same file, so both send what the module expects.
std::uint16_t RestartGuard(const QString& app);
std::uint16_t ResetGuard(const QString& app);

}  // namespace line
