#pragma once

namespace console {

class Exchange;
class frmMain;

// Gives the main window its trend: the "实时曲线" button and Ctrl+T open the
// trend window (made on first use, non-modal), whose watch polls the station
// in "地址" through the window's exchange. Everything made is owned by the
// main window.
void InstallTrend(frmMain& window, Exchange& line);

}  // namespace console
