#include "TrendInstall.h"
#include "ControlNames.h"

#include "Commands.h"
#include "frmMain.h"
#include "scan/view/StationScanner.h"
#include "trend/TrendWatch.h"
#include "trend/view/TrendWindow.h"

#include <QCoreApplication>
#include <QKeySequence>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>

#include <memory>

namespace console {

void InstallTrend(frmMain& window, line::Line& line) {
    auto* watch = new trend::TrendWatch(line, trend::TrendWatch::LocalNow, &window);
    QObject::connect(watch, &trend::TrendWatch::Stopped, &window, [&window](const QString& why) {
        window.AppendMonitor(QCoreApplication::translate("console::TrendInstall", "实时曲线: %1").arg(why));
    });
    // Made on first use: a console that never shows a trend pays nothing for it.
    auto trendWindow = std::make_shared<QPointer<trend::TrendWindow>>();
    const auto open = [&window, watch, trendWindow] {
        if (!*trendWindow) {
            *trendWindow = new trend::TrendWindow(
                *watch, [&window] { return TargetAddress(window.Ui()); }, &window);
            (*trendWindow)->setObjectName(QStringLiteral("trendWindow"));
        }
        (*trendWindow)->show();
        (*trendWindow)->raise();
        (*trendWindow)->activateWindow();
    };
    QObject::connect(window.Ui().Button(QString::fromLatin1(names::cmdTrend)), &QPushButton::clicked, watch, open);
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_T), &window);
    QObject::connect(shortcut, &QShortcut::activated, watch, open);
    // The scan's "加入实时曲线": the stations found go to the trend window's list.
    if (auto* scanner = window.findChild<scan::StationScanner*>(QStringLiteral("stationScanner")))
        QObject::connect(scanner, &scan::StationScanner::AddToTrend, watch,
                         [open, trendWindow](const QList<int>& addresses) {
                             open();
                             std::vector<std::uint8_t> stations;
                             for (int a : addresses) stations.push_back(static_cast<std::uint8_t>(a));
                             (*trendWindow)->AddStations(stations);
                         });
}

}  // namespace console
