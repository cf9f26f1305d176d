#include "CalibInstall.h"

#include "Commands.h"
#include "frmMain.h"
#include "calib/view/CalibWindow.h"
#include "platform/WindowPlacement.h"

#include <QKeySequence>
#include <QPointer>
#include <QShortcut>

namespace console {

void InstallCalib(frmMain& window, line::Line& line) {
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K), &window);
    shortcut->setObjectName(QStringLiteral("calibShortcut"));
    QPointer<calib::CalibWindow> view;
    QObject::connect(shortcut, &QShortcut::activated, &window, [&window, &line, view]() mutable {
        if (!view) {
            view = new calib::CalibWindow(
                line, [&window] { return TargetAddress(window.Ui()); }, &window);
            view->setObjectName(QStringLiteral("calibWindow"));
            platform::WindowPlacement::Install(*view, window, QStringLiteral("Calib"));
        }
        view->show();
        view->raise();
        view->activateWindow();
    });
}

}  // namespace console
