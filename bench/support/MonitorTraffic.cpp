/*
 * Fills the monitor with alternating request and reply text.
 */
#include "MonitorTraffic.h"

#include "console/frmMain.h"

#include <QCoreApplication>

namespace bench {

namespace {
constexpr int kLinesPerCall = 2;
constexpr int kCallsBetweenEvents = 64;
}  // namespace

QString RequestLine() { return QStringLiteral("发送: \n01 03 00 28 00 01 04 02"); }
QString ReplyLine() { return QStringLiteral("接收: \n01 03 02 00 FA 38 07"); }

void AppendExchanges(console::frmMain& w, int lines) {
    const QString request = RequestLine(), reply = ReplyLine();
    // One call per two lines: 1000 lines make 500 calls, and 5 lines make 2. Events also run once
    // at the end.
    for (int i = 0; i < lines / kLinesPerCall; ++i) {
        w.AppendMonitor(i % 2 ? reply : request);
        if (i % kCallsBetweenEvents == 0) QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
}

}  // namespace bench
