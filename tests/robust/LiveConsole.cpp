/*
 * Test helpers that drive the real window: RunFor and RunUntil spin a nested event loop,
 * ThreadCpuSeconds and RssKb read the thread's CPU time and the process's resident memory,
 * OpenPort picks a port and rate in the panel, and EventCounter counts every event dispatched
 * while it lives.
 */
#include "LiveConsole.h"

#include "console/frmMain.h"
#include "serial/cComm.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPushButton>

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace robust {

void RunFor(int ms) {
    QEventLoop loop;
    // The loop is the timer's context object, so quit reaches this loop only; exec blocks until
    // then.
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool RunUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) RunFor(10);
    // done() is asked once more so a condition met during the last 10 ms slice still counts.
    return done();
}

double ThreadCpuSeconds() {
    rusage u{};
    if (getrusage(RUSAGE_THREAD, &u) != 0) return 0;
    auto s = [](const timeval& tv) { return static_cast<double>(tv.tv_sec) + tv.tv_usec / 1e6; };
    return s(u.ru_utime) + s(u.ru_stime);
}

long RssKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // A starts-with test; stol skips the spaces and stops at " kB", so "VmRSS:   12345 kB"
        // gives 12345.
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}

bool OpenPort(frmMain& w, int com, const QString& baud) {
    QComboBox* ports = w.Ui().List("ComboPort");
    QComboBox* rates = w.Ui().List("Combt");
    // A name not in the list gives findText -1, which leaves the combo with no selection.
    ports->setCurrentIndex(ports->findText(QStringLiteral("COM%1").arg(com)));
    rates->setCurrentIndex(rates->findText(baud));
    w.Ui().Button("cmdOpenPort")->click();
    return w.Comm().PortOpen();
}

EventCounter::EventCounter() { QCoreApplication::instance()->installEventFilter(this); }
EventCounter::~EventCounter() { QCoreApplication::instance()->removeEventFilter(this); }

bool EventCounter::eventFilter(QObject* watched, QEvent* event) {
    ++count_;
    // Delegating to the base keeps every event delivered; the counter only observes.
    return QObject::eventFilter(watched, event);
}

}  // namespace robust
