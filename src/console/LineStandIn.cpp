// The window's exchange until it is wired in (see frmMain::Line). Apart from
// frmMain.cpp because Exchange.h and Commands.h both name a console::Request.
#include "Exchange.h"
#include "StationScanner.h"
#include "frmMain.h"
#include "platform/Timer.h"
#include "serial/cComm.h"

console::Exchange& frmMain::Line() {
    if (!exchange_) {
        auto* comm = new cComm(*library_, this);
        exchange_ = new console::Exchange(*comm, *new platform::Timer(this), this);
    }
    return *exchange_;
}
