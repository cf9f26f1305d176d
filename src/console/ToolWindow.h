#pragma once

#include <QKeySequence>
#include <QString>

#include <functional>

class QWidget;

namespace console {

class frmMain;

// One window added to the main window, said once: how it is reached (its
// shortcut, its 工具 entry with the shortcut beside it), how it is made (on
// first use, owned by the main window) and where it opens.
struct ToolWindow {
    QString menuText;      // the 工具 entry; empty: none (a button's entry stands there)
    QKeySequence keys;     // the shortcut; empty: none
    QString shortcutName;  // the shortcut's object name
    QString objectName;    // the window's
    QString placement;     // where it opens ([Windows] key); empty: it places itself
    std::function<QWidget*(frmMain& owner)> make;
    // Asked before the window is made: false, once said why, keeps it unmade.
    std::function<bool()> mayOpen = {};
    // Each time it has been brought up.
    std::function<void(QWidget& view)> opened = {};
};

// Installs `tool` on `window`; what opens it, for whatever else does (a
// button, another window's action).
std::function<void()> InstallToolWindow(frmMain& window, ToolWindow tool);

}  // namespace console
