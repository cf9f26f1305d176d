#include "CalibInstall.h"

#include "Commands.h"
#include "frmMain.h"
#include "RecordsInstall.h"
#include "calib/Calibration.h"
#include "calib/view/CalibWindow.h"
#include "calib/view/PointsWindow.h"
#include "platform/WindowPlacement.h"
#include "ToolsMenu.h"

#include <QCoreApplication>

#include <QKeySequence>
#include <QPointer>
#include <QShortcut>

#include <memory>

namespace console {

void InstallCalib(frmMain& window, line::Line& line) {
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K), &window);
    shortcut->setObjectName(QStringLiteral("calibShortcut"));
    auto view = std::make_shared<QPointer<calib::CalibWindow>>();
    const auto open = [&window, &line, view] {
        if (!*view) {
            // Records: a calibration writes offsets; without its record it does not start.
            WindowRecords* records = RecordsOf(window);
            if (records && !records->Ready()) return;
            *view = new calib::CalibWindow(
                line, [&window] { return TargetAddress(window.Ui()); }, &window);
            (*view)->setObjectName(QStringLiteral("calibWindow"));
            platform::WindowPlacement::Install(**view, window, QStringLiteral("Calib"));
            calib::Calibration& procedure = (*view)->Procedure();
            if (records)
                QObject::connect(&procedure, &calib::Calibration::PhaseChanged, *view,
                                 [records, &procedure](auto phase) {
                                     if (phase == calib::Calibration::Phase::Done)
                                         records->Calibrated(procedure.Record());
                                 });
        }
        (*view)->show();
        (*view)->raise();
        (*view)->activateWindow();
    };
    QObject::connect(shortcut, &QShortcut::activated, &window, open);
    tools::Add(window, QCoreApplication::translate("console::CalibInstall", "校准"), QStringLiteral("Ctrl+Shift+K"),
               open);

    // The calibration at several points: its own window, recorded alike.
    auto points = std::make_shared<QPointer<calib::PointsWindow>>();
    const auto openPoints = [&window, &line, points] {
        if (!*points) {
            WindowRecords* records = RecordsOf(window);
            if (records && !records->Ready()) return;
            *points = new calib::PointsWindow(
                line, [&window] { return TargetAddress(window.Ui()); }, &window);
            (*points)->setObjectName(QStringLiteral("pointsWindow"));
            platform::WindowPlacement::Install(**points, window, QStringLiteral("CalibPoints"));
            calib::PointCalibration& procedure = (*points)->Procedure();
            if (records)
                QObject::connect(&procedure, &calib::PointCalibration::PhaseChanged, *points,
                                 [records, &procedure](auto phase) {
                                     if (phase == calib::PointCalibration::Phase::Done)
                                         records->CalibratedAtPoints(procedure.Record());
                                 });
        }
        (*points)->show();
        (*points)->raise();
        (*points)->activateWindow();
    };
    tools::Add(window, QCoreApplication::translate("console::CalibInstall", "多点校准"), QString(), openPoints);
}

}  // namespace console
