#pragma once

#include <QString>

class frmMain;

namespace bench {

// Appends what a day of exchanges leaves in the monitor: alternately a request
// and a reply, each "label, line break, frame", so two monitor lines a call.
// Pending window events run every few calls, as they would between exchanges.
void AppendExchanges(frmMain& w, int lines);

QString RequestLine();
QString ReplyLine();

}  // namespace bench
