#pragma once

namespace console {

class frmMain;

// Gives the main window its records: every write of its buttons (a value
// set, a restart, a reset) leaves one, into the local file and on to the
// plant database; Ctrl+Shift+R and 工具 open the "记录" window. A store that
// cannot be written refuses the write and says why. Everything made is owned
// by the main window.
void InstallRecords(frmMain& window);

}  // namespace console
