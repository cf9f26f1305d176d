#pragma once

// Helpers for running the real window against a real line for a while: an
// event loop that sleeps between events (so that measuring the process's own
// CPU time means something), the process's memory, and opening a port by
// COM number and rate the way a user picks them.

#include <QEventLoop>
#include <QString>
#include <QTimer>

#include <functional>

class frmMain;

namespace robust {

// Runs the event loop for ms milliseconds, sleeping while nothing happens.
void RunFor(int ms);
// Runs the event loop until done() holds (checked every 10 ms) or ms passed.
bool RunUntil(const std::function<bool()>& done, int ms);

// CPU time (user + system) the calling thread has used, in seconds.
double ThreadCpuSeconds();
// Resident set size of this process in kB; 0 when unknown.
long RssKb();

// Selects COMn and the rate in the port panel and clicks the open button;
// whether the port is open afterwards.
bool OpenPort(frmMain& w, int com, const QString& baud);

// Counts every event the application delivers while it lives: a line that
// keeps signalling shows up here however fast the machine is.
class EventCounter : public QObject {
public:
    EventCounter();
    ~EventCounter() override;
    long count() const { return count_; }
    void reset() { count_ = 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    long count_ = 0;
};

}  // namespace robust
