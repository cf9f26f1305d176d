/*
 * Registers the bus-listening window with the main window through InstallToolWindow: a translated
 * title, Ctrl+Shift+B, object names, a factory building a ListenWindow over the given line, and a
 * callback that starts it.
 */
#include "ListenInstall.h"

#include "ToolWindow.h"
#include "frmMain.h"
#include "listen/view/ListenWindow.h"

#include <QCoreApplication>

namespace console {

// The factory captures the line by reference, so the line must outlive every call of it.
void InstallListen(frmMain& window, line::Line& line) {
    InstallToolWindow(window, {QCoreApplication::translate("console::ListenInstall", "总线监听"),
                               QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B),
                               QStringLiteral("listenShortcut"),
                               QStringLiteral("listenWindow"),
                               QStringLiteral("Listen"),
                               [&line](frmMain& owner) { return new listen::ListenWindow(line, &owner); },
                               {},
                               [](QWidget& view) { static_cast<listen::ListenWindow&>(view).Start(); }});
}

}  // namespace console
