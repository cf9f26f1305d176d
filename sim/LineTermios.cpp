// Kept apart: the kernel's termios2 header cannot share a unit with <termios.h>.
#include "LineTermios.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <array>
#include <utility>

namespace kv27::sim {
namespace {

constexpr std::array<std::pair<std::uint32_t, unsigned>, 10> kSpeedConstants = {{
    {300, B300},
    {600, B600},
    {1200, B1200},
    {2400, B2400},
    {4800, B4800},
    {9600, B9600},
    {19200, B19200},
    {38400, B38400},
    {57600, B57600},
    {115200, B115200},
}};

}  // namespace

std::optional<LineSettings> QueryLine(int fd) {
    struct termios2 t {};
    if (ioctl(fd, TCGETS2, &t) != 0) return std::nullopt;
    return LineSettings{t.c_ospeed, (t.c_cflag & CSTOPB) != 0};
}

bool SetLineSpeed(int fd, std::uint32_t baud) {
    if (baud == 0) return false;  // B0 would mean hang up, not a speed
    struct termios2 t {};
    if (ioctl(fd, TCGETS2, &t) != 0) return false;
    unsigned code = BOTHER;
    for (const auto& [rate, constant] : kSpeedConstants) {
        if (rate == baud) code = constant;
    }
    // Input speed bits cleared: the input runs at the output speed.
    t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= code;
    t.c_ispeed = baud;
    t.c_ospeed = baud;
    return ioctl(fd, TCSETS2, &t) == 0;
}

bool SetTwoStopBits(int fd, bool two) {
    struct termios2 t {};
    if (ioctl(fd, TCGETS2, &t) != 0) return false;
    if (two)
        t.c_cflag |= CSTOPB;
    else
        t.c_cflag &= ~CSTOPB;
    return ioctl(fd, TCSETS2, &t) == 0;
}

}  // namespace kv27::sim
