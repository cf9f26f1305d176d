#pragma once

#include <QString>

namespace console {
class frmMain;
}

namespace bench {

// Appends what a day of exchanges leaves in the monitor: alternately a request
// and a reply, each "label, line break, frame", so two monitor lines a call.
// Pending window events run every few calls, as they would between exchanges.
void AppendExchanges(console::frmMain& w, int lines);

QString RequestLine();
QString ReplyLine();

}  // namespace bench
