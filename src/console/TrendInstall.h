#pragma once

namespace line {
class Line;
}

namespace console {

class frmMain;

// Gives the main window its trend: the "实时曲线" button and Ctrl+T open the
// trend window (made on first use, non-modal), whose watch polls the stations
// typed there, or the one in "地址", through the line; the scan's
// "加入实时曲线" opens it with the stations chosen added; the main monitor
// says when a watch ends.
// Everything made is owned by the main window.
void InstallTrend(frmMain& window, line::Line& line);

}  // namespace console
