#include "CalibInstall.h"

#include "Commands.h"
#include "frmMain.h"
#include "RecordsInstall.h"
#include "calib/Calibration.h"
#include "calib/Result.h"
#include "calib/view/CalibWindow.h"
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
    // One window for both entries: at the current temperature, or preset to several points.
    const auto open = [&window, &line, view](const QString& points) {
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
                                         records->Calibrated({procedure.Record(), true, false, {}});
                                 });
        }
        (*view)->Preset(points);
        (*view)->show();
        (*view)->raise();
        (*view)->activateWindow();
    };
    const auto single = [open] { open(QString()); };
    QObject::connect(shortcut, &QShortcut::activated, &window, single);
    tools::Add(window, QCoreApplication::translate("console::CalibInstall", "校准"), QStringLiteral("Ctrl+Shift+K"),
               single);
    tools::Add(window, QCoreApplication::translate("console::CalibInstall", "多点校准"), QString(),
               [open] { open(QStringLiteral("0,50,100")); });
}

}  // namespace console
