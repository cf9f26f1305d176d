#include "StatsInstall.h"

#include "frmMain.h"
#include "line/Exchange.h"
#include "line/Line.h"
#include "platform/WindowPlacement.h"
#include "stats/StatsWindow.h"
#include "ToolsMenu.h"

#include <QCoreApplication>
#include <QKeySequence>
#include <QPointer>
#include <QShortcut>

#include <memory>

namespace console {
namespace {

constexpr int kInitialWidth = 540;
constexpr int kInitialHeight = 320;

}  // namespace

void InstallStats(frmMain& window, line::Line& line) {
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L), &window);
    shortcut->setObjectName(QStringLiteral("statsShortcut"));
    auto view = std::make_shared<QPointer<stats::StatsWindow>>();
    const auto open = [&window, &line, view] {
        if (!*view) {
            line::Exchange& exchange = line.Exchange();
            *view = new stats::StatsWindow(
                exchange.Stats(), [&exchange] { exchange.ResetStats(); }, &window);
            (*view)->setObjectName(QStringLiteral("statsWindow"));
            // Small enough to stand beside the main window on a common screen.
            (*view)->resize(kInitialWidth, kInitialHeight);
            platform::WindowPlacement::Install(**view, window, QStringLiteral("Stats"));
        }
        (*view)->show();
        (*view)->raise();
        (*view)->activateWindow();
    };
    QObject::connect(shortcut, &QShortcut::activated, &window, open);
    tools::Add(window, QCoreApplication::translate("console::StatsInstall", "通信统计"), QStringLiteral("Ctrl+Shift+L"),
               open);
}

}  // namespace console
