/*
 * Builds the single opening function for a tool window and ties it to a shortcut and a 工具 entry
 * when those are given. The window is made, named and placed only once, then shown, raised and
 * activated on each call.
 */
#include "ToolWindow.h"

#include "ToolsMenu.h"
#include "frmMain.h"
#include "platform/WindowPlacement.h"

#include <QPointer>
#include <QShortcut>
#include <QWidget>

#include <memory>

namespace console {

std::function<void()> InstallToolWindow(frmMain& window, ToolWindow tool) {
    auto shared = std::make_shared<ToolWindow>(std::move(tool));
    // Shared by the shortcut, the menu entry and the caller; the QPointer turns null if the window
    // is deleted, and the next call makes a new one.
    auto view = std::make_shared<QPointer<QWidget>>();
    const std::function<void()> open = [&window, shared, view] {
        if (!*view) {
            // Made on first use: a console that never shows it pays nothing for it.
            if (shared->mayOpen && !shared->mayOpen()) return;
            *view = shared->make(window);
            (*view)->setObjectName(shared->objectName);
            if (!shared->placement.isEmpty()) platform::WindowPlacement::Install(**view, window, shared->placement);
        }
        (*view)->show();
        (*view)->raise();
        (*view)->activateWindow();
        if (shared->opened) shared->opened(**view);
    };
    if (!shared->keys.isEmpty()) {
        auto* shortcut = new QShortcut(shared->keys, &window);
        shortcut->setObjectName(shared->shortcutName);
        QObject::connect(shortcut, &QShortcut::activated, &window, open);
    }
    if (!shared->menuText.isEmpty())
        tools::Add(window, shared->menuText, shared->keys.toString(QKeySequence::PortableText), open);
    return open;
}

}  // namespace console
