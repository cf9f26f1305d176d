/*
 * Drives a Timer either from a precise QTimer or, under ManualTime, from a due time that
 * ManualTime::advance compares with its clock. arm() picks the source each time the timer is
 * armed.
 */
#include "Timer.h"

#include "ManualTime.h"
#include "ManualTimeRegistry.h"

namespace platform {

Timer::Timer(QObject* parent) : QObject(parent) {
    qt_.setTimerType(Qt::PreciseTimer);
    connect(&qt_, &QTimer::timeout, this, &Timer::fire);
    // The timer stays registered for its whole life so ManualTime::advance can find it; the
    // destructor removes it.
    detail::registerTimer(this);
}

Timer::~Timer() { detail::unregisterTimer(this); }

void Timer::setInterval(int ms) {
    interval_ = ms < 0 ? 0 : ms;
    if (enabled_) arm();
}

void Timer::setEnabled(bool on) {
    enabled_ = on;
    if (on) {
        arm();
    } else {
        qt_.stop();
    }
}

void Timer::restart(int ms) {
    stop();
    setInterval(ms);
    start();
}

void Timer::arm() {
    qt_.stop();
    if (interval_ <= 0) return;
    if (ManualTime::enabled()) {
        due_ = detail::manualNow64() + static_cast<std::uint64_t>(interval_);
        armSeq_ = detail::nextArmSeq();
    } else {
        qt_.start(interval_);
    }
}

void Timer::fire() {
    if (!armed()) return;
    // The next deadline counts from the last one, not from the clock, so ticks do not drift.
    if (ManualTime::enabled()) due_ += static_cast<std::uint64_t>(interval_);
    emit timeout();
}

}  // namespace platform
