#include "Listener.h"

#include "platform/Timer.h"
#include "serial/cComm.h"

#include <QDateTime>

#include <chrono>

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

bool Listener::Start(serial::cComm& port) {
    if (port_ || !port.PortOpen()) return false;
    port_ = &port;
    port.PausePolling();
    framer_ = Framer(port.Format());
    epochOffsetUs_ = QDateTime::currentMSecsSinceEpoch() * kUsPerMs - clock_();
    connect(&port, &serial::cComm::OnLost, this, [this] {
        Stop();
        emit LineLost();
    });
    read_->restart(kReadMs);
    return true;
}

void Listener::Stop() {
    if (!port_) return;
    read_->stop();
    serial::cComm* port = port_;
    port_ = nullptr;
    disconnect(port, nullptr, this, nullptr);
    if (port->PortOpen()) port->ResumePolling();
    std::vector<Frame> frames;
    framer_.Flush(frames);
    Deliver(frames);
}

void Listener::Read() {
    if (!port_) return;
    std::vector<Frame> frames;
    const Bytes bytes = port_->ReadNow();
    // ReadNow may have found the device gone and ended listening.
    if (!port_) return;
    const std::int64_t now = clock_();
    if (bytes.empty())
        framer_.Idle(now, frames);
    else
        framer_.Feed(bytes, now, frames);
    Deliver(frames);
}

void Listener::Deliver(std::vector<Frame>& frames) {
    for (const Frame& f : frames) {
        tally_.Add(f);
        emit Heard(f);
    }
}

}  // namespace listen
