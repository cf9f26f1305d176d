// Kept apart: the kernel's termios2 header cannot share a unit with <termios.h>.
#include "CustomSpeed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

bool SetCustomSpeed(int fd, std::uint32_t baud) {
    struct termios2 t {};
    if (ioctl(fd, TCGETS2, &t) != 0) return false;
    t.c_cflag &= ~CBAUD;
    t.c_cflag |= BOTHER;
    t.c_ispeed = baud;
    t.c_ospeed = baud;
    return ioctl(fd, TCSETS2, &t) == 0;
}
