/*
 * Wires the trend window to its watch, its hidden button, Ctrl+T and the scanner. One TrendWatch,
 * owned by the main window, polls through the line and reports a stop in the monitor; the window
 * is made on first open and asks the main window's controls for the target address.
 */
#include "TrendInstall.h"
#include "ControlNames.h"

#include "Commands.h"
#include "ToolWindow.h"
#include "ToolsMenu.h"
#include "frmMain.h"
#include "scan/view/StationScanner.h"
#include "trend/TrendWatch.h"
#include "trend/view/TrendWindow.h"

#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>

#include <memory>

namespace console {

void InstallTrend(frmMain& window, line::Line& line) {
    auto* watch = new trend::TrendWatch(line, trend::TrendWatch::LocalNow, &window);
    QObject::connect(watch, &trend::TrendWatch::Stopped, &window, [&window](const QString& why) {
        window.AppendMonitor(QCoreApplication::translate("console::TrendInstall", "实时曲线: %1").arg(why));
    });
    // Its 工具 entry is its hidden button's; the window places itself.
    auto trendWindow = std::make_shared<QPointer<trend::TrendWindow>>();
    const auto open =
        InstallToolWindow(window, {QString(), tools::TrendKeys(), QString(), QStringLiteral("trendWindow"), QString(),
                                   [watch, trendWindow](frmMain& owner) {
                                       *trendWindow = new trend::TrendWindow(
                                           *watch, [&owner] { return TargetAddress(owner.Ui()); }, &owner);
                                       return trendWindow->data();
                                   }});
    // The watch is the connection's context, so the button's connection goes when the watch does.
    QObject::connect(window.Ui().Button(QString::fromLatin1(names::cmdTrend)), &QPushButton::clicked, watch, open);
    // The scan's "加入实时曲线": the stations found go to the trend window's list.
    if (auto* scanner = window.findChild<scan::StationScanner*>(QStringLiteral("stationScanner")))
        QObject::connect(scanner, &scan::StationScanner::AddToTrend, watch,
                         [open, trendWindow](const QList<int>& addresses) {
                             // No mayOpen is given, so open always makes the window first and
                             // trendWindow is set before it is used.
                             open();
                             std::vector<std::uint8_t> stations;
                             for (int a : addresses) stations.push_back(static_cast<std::uint8_t>(a));
                             (*trendWindow)->AddStations(stations);
                         });
}

}  // namespace console
