#include "CalibInstall.h"

#include "Commands.h"
#include "RecordsInstall.h"
#include "ToolWindow.h"
#include "frmMain.h"
#include "calib/Calibration.h"
#include "calib/ForRecords.h"
#include "calib/view/CalibWindow.h"
#include "ToolsMenu.h"

#include <QCoreApplication>

#include <memory>

namespace console {
namespace {

// A calibration writes offsets: without its record it does not start.
bool MayCalibrate(frmMain& window) {
    WindowRecords* records = RecordsOf(window);
    return !records || records->Ready();
}

// The procedure's result, once it got as far as as left, as its record.
void RecordWhenDone(frmMain& window, calib::Calibration& procedure, QObject* context) {
    WindowRecords* records = RecordsOf(window);
    if (!records) return;
    QObject::connect(&procedure, &calib::Calibration::PhaseChanged, context, [records, &procedure](auto phase) {
        if (phase != calib::Calibration::Phase::Done) return;
        const calib::CalibrationRecord& done = procedure.Record();
        records->Calibrated({static_cast<std::uint8_t>(done.station), done.moduleId, {}},
                            calib::ForRecords({done, true, false, {}}));
    });
}

}  // namespace

void InstallCalib(frmMain& window, line::Line& line) {
    // One window, at the current temperature by 校准 and its shortcut, preset
    // to several points by 多点校准.
    auto points = std::make_shared<QString>();
    const auto open = InstallToolWindow(
        window,
        {QCoreApplication::translate("console::CalibInstall", "校准"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K),
         QStringLiteral("calibShortcut"), QStringLiteral("calibWindow"), QStringLiteral("Calib"),
         [&line](frmMain& owner) {
             auto* view = new calib::CalibWindow(
                 line, [&owner] { return TargetAddress(owner.Ui()); }, &owner);
             RecordWhenDone(owner, view->Procedure(), view);
             return view;
         },
         [&window] { return MayCalibrate(window); },
         [points](QWidget& view) { static_cast<calib::CalibWindow&>(view).Preset(std::exchange(*points, {})); }});
    tools::Add(window, QCoreApplication::translate("console::CalibInstall", "多点校准"), QString(), [points, open] {
        *points = QStringLiteral("0,50,100");
        open();
    });
}

}  // namespace console
