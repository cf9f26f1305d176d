// Kept apart: the kernel's termios2 header cannot share a unit with <termios.h>.
#include "LineQuery.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace kv27::sim {

std::optional<LineSettings> QueryLine(int fd) {
  struct termios2 t {};
  if (ioctl(fd, TCGETS2, &t) != 0) return std::nullopt;
  return LineSettings{t.c_ospeed, (t.c_cflag & CSTOPB) != 0};
}

}  // namespace kv27::sim
