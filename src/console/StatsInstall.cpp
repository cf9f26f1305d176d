#include "StatsInstall.h"

#include "frmMain.h"
#include "line/Exchange.h"
#include "line/Line.h"
#include "platform/WindowPlacement.h"
#include "stats/StatsWindow.h"

#include <QKeySequence>
#include <QPointer>
#include <QShortcut>

namespace console {
namespace {

constexpr int kInitialWidth = 540;
constexpr int kInitialHeight = 320;

}  // namespace

void InstallStats(frmMain& window, line::Line& line) {
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L), &window);
    shortcut->setObjectName(QStringLiteral("statsShortcut"));
    QPointer<stats::StatsWindow> view;
    QObject::connect(shortcut, &QShortcut::activated, &window, [&window, &line, view]() mutable {
        if (!view) {
            line::Exchange& exchange = line.Requests();
            view = new stats::StatsWindow(
                exchange.Stats(), [&exchange] { exchange.ResetStats(); }, &window);
            view->setObjectName(QStringLiteral("statsWindow"));
            // Small enough to stand beside the main window on a common screen.
            view->resize(kInitialWidth, kInitialHeight);
            platform::WindowPlacement::Install(*view, window, QStringLiteral("Stats"));
        }
        view->show();
        view->raise();
        view->activateWindow();
    });
}

}  // namespace console
