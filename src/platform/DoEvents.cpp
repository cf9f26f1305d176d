/*
 * Runs the events pending on the calling thread once, then returns.
 */
#include "DoEvents.h"

#include <QCoreApplication>

namespace platform {

void DoEvents() { QCoreApplication::processEvents(QEventLoop::AllEvents); }

}  // namespace platform
