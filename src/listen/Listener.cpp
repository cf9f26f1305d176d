/*
 * Reads a borrowed port and hands its bytes, stamped by a monotonic clock, to a Framer; each frame
 * it completes is counted in tally_ and emitted through Heard. Start pauses the port's polling and
 * reads either on readyRead, with the timer as a watch armed to the framer's deadline, or on a
 * fixed timer. Stop undoes this and flushes what the framer holds; a lost port stops listening and
 * emits LineLost.
 */
#include "Listener.h"

#include "platform/Timer.h"
#include "serial/PortReader.h"

#include <QDateTime>

#include <algorithm>
#include <chrono>
#include <utility>

namespace listen {
namespace {

constexpr std::int64_t kUsPerMs = 1000;

std::int64_t SteadyUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

Listener::Listener(Clock clock, QObject* parent)
    : QObject(parent), clock_(clock ? std::move(clock) : Clock(SteadyUs)), read_(new platform::Timer(this)) {
    connect(read_, &platform::Timer::timeout, this, &Listener::Read);
}

Listener::~Listener() { Stop(); }

bool Listener::Start(serial::PortReader port, QIODevice* readable) {
    if (port_ || !port.PortOpen()) return false;
    port_ = port;
    port_.PausePolling();
    framer_ = Framer(port_.Format());
    // Wall-clock microseconds minus the clock's reading, taken once at start.
    epochOffsetUs_ = QDateTime::currentMSecsSinceEpoch() * kUsPerMs - clock_();
    lost_ = port_.WhenLost(this, [this] {
        Stop();
        emit LineLost();
    });
    readable_ = readable;
    if (readable) {
        connect(readable, &QIODevice::readyRead, this, &Listener::Read);
        Arm(clock_());
    } else {
        read_->restart(kReadMs);
    }
    return true;
}

void Listener::Arm(std::int64_t nowUs) {
    int ms = kWatchMs;
    if (const auto deadline = framer_.Deadline())
        ms = static_cast<int>(std::clamp<std::int64_t>((*deadline - nowUs + kUsPerMs - 1) / kUsPerMs, 1, kWatchMs));
    // Restarting only when the interval changes keeps each read from pushing a running countdown
    // back.
    if (!read_->enabled() || read_->interval() != ms) read_->restart(ms);
}

void Listener::Stop() {
    if (!port_) return;
    read_->stop();
    // port_ is emptied first, so a Read or a nested Stop during the flush returns at once.
    serial::PortReader port = std::exchange(port_, serial::PortReader());
    disconnect(lost_);
    if (readable_) disconnect(readable_, nullptr, this, nullptr);
    readable_ = nullptr;
    if (port.PortOpen()) port.ResumePolling();
    std::vector<Frame> frames;
    framer_.Flush(frames);
    Deliver(frames);
}

void Listener::Read() {
    if (!port_) return;
    std::vector<Frame> frames;
    const Bytes bytes = port_.ReadNow();
    // ReadNow may have found the device gone and ended listening.
    if (!port_) return;
    const std::int64_t now = clock_();
    // An empty read is a tick of silence: Idle gives up stalled bytes and overdue requests.
    if (bytes.empty())
        framer_.Idle(now, frames);
    else
        framer_.Feed(bytes, now, frames);
    if (readable_) Arm(now);
    Deliver(frames);
}

void Listener::Deliver(std::vector<Frame>& frames) {
    for (const Frame& f : frames) {
        tally_.Add(f);
        emit Heard(f);
    }
}

}  // namespace listen
