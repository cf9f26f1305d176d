#include "ListenInstall.h"

#include "ToolsMenu.h"
#include "frmMain.h"
#include "listen/view/ListenWindow.h"
#include "platform/WindowPlacement.h"

#include <QCoreApplication>
#include <QKeySequence>
#include <QPointer>
#include <QShortcut>

#include <memory>

namespace console {

void InstallListen(frmMain& window, line::Line& line) {
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B), &window);
    shortcut->setObjectName(QStringLiteral("listenShortcut"));
    auto view = std::make_shared<QPointer<listen::ListenWindow>>();
    const auto open = [&window, &line, view] {
        if (!*view) {
            *view = new listen::ListenWindow(line, &window);
            (*view)->setObjectName(QStringLiteral("listenWindow"));
            platform::WindowPlacement::Install(**view, window, QStringLiteral("Listen"));
        }
        (*view)->show();
        (*view)->raise();
        (*view)->activateWindow();
        (*view)->Start();
    };
    QObject::connect(shortcut, &QShortcut::activated, &window, open);
    tools::Add(window, QCoreApplication::translate("console::ListenInstall", "总线监听"),
               QStringLiteral("Ctrl+Shift+B"), open);
}

}  // namespace console
