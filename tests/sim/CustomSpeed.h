#pragma once

#include <cstdint>

// Sets a terminal's speed the way serial libraries set a rate without a
// B-constant on Linux: termios2 with BOTHER and the rate in c_ispeed/c_ospeed.
// Written apart from the sim's own code, so the sim is not checked only
// against itself.
bool SetCustomSpeed(int fd, std::uint32_t baud);
