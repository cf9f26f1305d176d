#pragma once

#include <QObject>
#include <QTimer>

#include <cstdint>

namespace platform {

// A window timer: an enabled flag and an interval. Enabling starts a fresh
// interval; an interval of 0 never ticks (a bare QTimer would spin). Several
// reactions may be connected to timeout(); they run in connection order.
class Timer : public QObject {
    Q_OBJECT
public:
    explicit Timer(QObject* parent = nullptr);
    ~Timer() override;

    void setInterval(int ms);
    int interval() const { return interval_; }
    void setEnabled(bool on);
    bool enabled() const { return enabled_; }
    void start() { setEnabled(true); }
    void stop() { setEnabled(false); }
    // Stop, set the interval, start: the way every owner restarts a timer.
    void restart(int ms);

    // Manual time only: the clock value at which this timer ticks next.
    std::uint64_t dueAt() const { return due_; }
    bool armed() const { return enabled_ && interval_ > 0; }

signals:
    void timeout();

private:
    friend class ManualTime;
    void arm();
    void fire();

    QTimer qt_;
    int interval_ = 0;
    bool enabled_ = false;
    std::uint64_t due_ = 0;
    std::uint64_t armSeq_ = 0;
};

}  // namespace platform
