#pragma once

namespace line {
class Line;
}

namespace console {

class frmMain;

// Gives the main window its calibration: Ctrl+Shift+K opens the "校准"
// window (made on first use, non-modal) for the station in "地址"; while it
// is shown it holds the line, so the main window's buttons wait. Everything
// made is owned by the main window.
void InstallCalib(frmMain& window, line::Line& line);

}  // namespace console
