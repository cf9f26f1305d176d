#pragma once

// The main window over a line of its own, built as the program's composition
// root builds them: the line first, the window on it, the window gone before
// the line. Tests reach the line's parts through this, never through the
// window.

#include "console/AutoFind.h"
#include "console/frmMain.h"
#include "line/Exchange.h"
#include "line/Line.h"
#include "scan/view/StationScanner.h"
#include "serial/SerialLibrary.h"
#include "serial/cComm.h"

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
    serial::cComm& Comm() { return line.Port(); }
    platform::Timer& PollTimer() { return line.PollTimer(); }
    line::Exchange& Requests() { return line.Requests(); }
    // The running detection's engine; none between detections.
    detect::cAutoComm* AutoComm() const { return findChild<console::AutoFind*>()->Engine(); }
    scan::StationScanner& Scanner() const { return *findChild<scan::StationScanner*>(); }
};
