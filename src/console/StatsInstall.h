#pragma once

namespace line {
class Line;
}

namespace console {

class frmMain;

// Gives the main window its link statistics: Ctrl+Shift+L and 工具 open the
// "通信统计" window (made on first use, non-modal) over the line's figures,
// whose reset clears them. Everything made is owned by the main window.
void InstallStats(frmMain& window, line::Line& line);

}  // namespace console
