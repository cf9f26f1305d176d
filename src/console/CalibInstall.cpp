#include "CalibInstall.h"

#include "Commands.h"
#include "RecordsInstall.h"
#include "ToolWindow.h"
#include "frmMain.h"
#include "calib/Calibration.h"
#include "calib/ForRecords.h"
#include "calib/view/CalibWindow.h"
#include "calib/view/PointsWindow.h"

#include <QCoreApplication>

namespace console {
namespace {

// A calibration writes offsets: without its record it does not start.
bool MayCalibrate(frmMain& window) {
    WindowRecords* records = RecordsOf(window);
    return !records || records->Ready();
}

// The procedure's result, once it got as far as as left, as its record.
template <typename Procedure>
void RecordWhenDone(frmMain& window, Procedure& procedure, QObject* context) {
    WindowRecords* records = RecordsOf(window);
    if (!records) return;
    QObject::connect(&procedure, &Procedure::PhaseChanged, context, [records, &procedure](auto phase) {
        if (phase != Procedure::Phase::Done) return;
        const auto& done = procedure.Record();
        records->Calibrated({static_cast<std::uint8_t>(done.station), done.moduleId, {}}, calib::ForRecords(done));
    });
}

template <typename View>
std::function<QWidget*(frmMain&)> Make(line::Line& line) {
    return [&line](frmMain& owner) {
        auto* view = new View(
            line, [&owner] { return TargetAddress(owner.Ui()); }, &owner);
        RecordWhenDone(owner, view->Procedure(), view);
        return view;
    };
}

}  // namespace

void InstallCalib(frmMain& window, line::Line& line) {
    InstallToolWindow(window, {QCoreApplication::translate("console::CalibInstall", "校准"),
                               QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K), QStringLiteral("calibShortcut"),
                               QStringLiteral("calibWindow"), QStringLiteral("Calib"), Make<calib::CalibWindow>(line),
                               [&window] { return MayCalibrate(window); }});
    // The calibration at several points: its own window, recorded alike.
    InstallToolWindow(window, {QCoreApplication::translate("console::CalibInstall", "多点校准"), QKeySequence(),
                               QString(), QStringLiteral("pointsWindow"), QStringLiteral("CalibPoints"),
                               Make<calib::PointsWindow>(line), [&window] { return MayCalibrate(window); }});
}

}  // namespace console
