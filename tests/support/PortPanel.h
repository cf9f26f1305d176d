#pragma once

#include <QString>

namespace console {
class frmMain;
}

// Selects COMn and the rate in the window's port panel and clicks the open
// button, as a user does; whether the port is open afterwards.
bool OpenPort(console::frmMain& w, int com, const QString& baud);
