#include "TickCount.h"

#include "ManualTime.h"
#include "ManualTimeRegistry.h"
#include "Timer.h"

#include <QElapsedTimer>

#include <algorithm>
#include <vector>

namespace platform {
namespace {

struct ManualState {
    bool on = false;
    std::uint64_t now = 0;
    std::uint64_t seq = 0;
    std::vector<Timer*> timers;
};

ManualState& state() {
    static ManualState s;
    return s;
}

}  // namespace

namespace detail {

void registerTimer(Timer* t) { state().timers.push_back(t); }

void unregisterTimer(Timer* t) {
    auto& v = state().timers;
    v.erase(std::remove(v.begin(), v.end(), t), v.end());
}

std::uint64_t manualNow64() { return state().now; }
std::uint64_t nextArmSeq() { return ++state().seq; }

}  // namespace detail

namespace {

const QElapsedTimer& monotonic() {
    static const QElapsedTimer c = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return c;
}

}  // namespace

Tick GetTickCount() {
    if (state().on) return static_cast<Tick>(state().now);
    return static_cast<Tick>(monotonic().elapsed());
}

MicroTick GetMicroCount() {
    if (state().on) return state().now * 1000;
    return static_cast<MicroTick>(monotonic().nsecsElapsed() / 1000);
}

void ManualTime::enable(Tick start) {
    state().on = true;
    state().now = start;
}

void ManualTime::disable() { state().on = false; }
bool ManualTime::enabled() { return state().on; }
Tick ManualTime::now() { return static_cast<Tick>(state().now); }

void ManualTime::advance(std::uint32_t ms) {
    auto& s = state();
    const std::uint64_t target = s.now + ms;
    for (;;) {
        // The earliest due timer fires next; among equals, the one armed first.
        Timer* next = nullptr;
        for (Timer* t : s.timers) {
            if (!t->armed() || t->due_ > target) continue;
            if (!next || t->due_ < next->due_ || (t->due_ == next->due_ && t->armSeq_ < next->armSeq_)) next = t;
        }
        if (!next) break;
        // A handler that runs an event loop of its own (a message box) moves
        // the clock further inside fire(); time never runs back after it.
        s.now = std::max(s.now, next->due_);
        next->armSeq_ = ++s.seq;
        next->fire();
    }
    s.now = std::max(s.now, target);
}

}  // namespace platform
