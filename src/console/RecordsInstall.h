#pragma once

#include "WindowRecords.h"

namespace console {

class frmMain;

// The window's records once installed; null before.
WindowRecords* RecordsOf(frmMain& window);

// Gives the main window its records: every write of its buttons (a value
// set, a restart, a reset) leaves one, into the local file and on to the
// plant database; Ctrl+Shift+R and 工具 open the "记录" window. Everything
// made is owned by the main window.
void InstallRecords(frmMain& window);

}  // namespace console
