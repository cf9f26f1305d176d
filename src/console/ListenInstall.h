#pragma once

namespace line {
class Line;
}

namespace console {

class frmMain;

// Gives the main window 工具 → 总线监听 (Ctrl+Shift+B): the listening window (made on first
// use, non-modal) over the line, which it borrows while it listens.
// Everything made is owned by the main window.
void InstallListen(frmMain& window, line::Line& line);

}  // namespace console
