/*
 * Makes the window's WindowRecords, hands its Write to the buttons as their recorder, and
 * registers the records tool window, whose view it builds and which it refreshes each time the
 * window opens.
 */
#include "RecordsInstall.h"

#include "ToolWindow.h"
#include "frmMain.h"
#include "records/view/RecordsWindow.h"

#include <QCoreApplication>

namespace console {

WindowRecords* RecordsOf(frmMain& window) {
    // Looked up by the object name that WindowRecords gives itself, among direct children only.
    return window.findChild<WindowRecords*>(QStringLiteral("windowRecords"), Qt::FindDirectChildrenOnly);
}

void InstallRecords(frmMain& window) {
    auto* records = new WindowRecords(window);
    window.Buttons().SetRecorder([records](Writes writes, std::uint8_t station, const profile::Profile& written) {
        // Write gives nullopt when the journal could not be opened.
        return records->Write(writes, station, written);
    });
    InstallToolWindow(window, {QCoreApplication::translate("console::RecordsInstall", "记录"),
                               QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R),
                               QStringLiteral("recordsShortcut"),
                               QStringLiteral("recordsWindow"),
                               QStringLiteral("Records"),
                               [records](frmMain& owner) { return records->MakeView(owner); },
                               {},
                               [records](QWidget&) { records->Opened(); }});
}

}  // namespace console
