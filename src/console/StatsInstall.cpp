/*
 * Registers the statistics tool window on the main window; its factory builds the view over the
 * line's exchange figures, with a reset that clears them.
 */
#include "StatsInstall.h"

#include "ToolWindow.h"
#include "frmMain.h"
#include "line/Exchange.h"
#include "line/Line.h"
#include "stats/StatsWindow.h"

#include <QCoreApplication>

namespace console {
namespace {

constexpr int kInitialWidth = 540;
constexpr int kInitialHeight = 320;

}  // namespace

void InstallStats(frmMain& window, line::Line& line) {
    InstallToolWindow(window, {QCoreApplication::translate("console::StatsInstall", "通信统计"),
                               QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L), QStringLiteral("statsShortcut"),
                               QStringLiteral("statsWindow"), QStringLiteral("Stats"), [&line](frmMain& owner) {
                                   // The reset lambda holds a reference to the exchange, and the
                                   // factory holds one to the line, so both must outlive the view
                                   // and the shortcut.
                                   line::Exchange& exchange = line.Exchange();
                                   auto* view = new stats::StatsWindow(
                                       exchange.Stats(), [&exchange] { exchange.ResetStats(); }, &owner);
                                   // Small enough to stand beside the main window on a common screen.
                                   view->resize(kInitialWidth, kInitialHeight);
                                   return view;
                               }});
}

}  // namespace console
