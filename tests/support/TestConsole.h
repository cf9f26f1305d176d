#pragma once

// The main window over a line of its own, built as the program's composition
// root builds them: the line first, the window on it, the window gone before
// the line. Tests reach the line's parts through this, never through the
// window.

#include "console/AutoFind.h"
#include "console/ControlNames.h"
#include "console/Layout.h"
#include "console/frmMain.h"
#include "line/Exchange.h"
#include "line/Line.h"
#include "LineAccess.h"
#include "scan/view/StationScanner.h"
#include "serial/SerialLibrary.h"
#include "serial/cComm.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>

namespace testsupport {

struct LineHolder {
    explicit LineHolder(serial::SerialLibrary& library) : line(library) {}
    line::Line line;
};

}  // namespace testsupport

class TestConsole : private testsupport::LineHolder, public console::frmMain {
public:
    explicit TestConsole(serial::SerialLibrary* library) : LineHolder(*library), frmMain(line) {}

    line::Line& Line() { return line; }
    serial::cComm& Comm() { return line::TestAccess::Port(line); }
    platform::Timer& PollTimer() { return line.PollTimer(); }
    line::Exchange& Exchange() { return line.Exchange(); }
    // The running detection's engine; none between detections.
    detect::cAutoComm* AutoComm() const { return findChild<console::AutoFind*>()->Engine(); }
    scan::StationScanner& Scanner() const { return *findChild<scan::StationScanner*>(); }

    // Picks the 工具 menu's entry that starts with `entry`, as a user does;
    // false when there is none or it is greyed out.
    bool ChooseTool(const char* entry) {
        QMenu* menu = Ui().Button(console::names::cmdTools)->menu();
        for (QAction* a : menu->actions()) {
            if (!a->text().startsWith(QString::fromUtf8(entry))) continue;
            emit menu->aboutToShow();
            if (!a->isEnabled()) return false;
            a->trigger();
            return true;
        }
        return false;
    }
};
