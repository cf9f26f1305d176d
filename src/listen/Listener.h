#pragma once

// Listens on an open port without ever writing to it: reads the line past
// the port's own poll (which stands still meanwhile, so no exchange sees the
// bytes) as soon as the port says bytes are there, or else every millisecond,
// frames what it hears and tallies it per station.

#include "Framer.h"
#include "StationTally.h"

#include <QIODevice>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>

#include "serial/PortReader.h"

namespace platform {
class Timer;
}

namespace listen {

class Listener : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<std::int64_t()>;  // monotonic microseconds

    // Without word from the port: finer than any adapter's delivery
    // interval, so a chunk's time is the time it came, to a millisecond.
    static constexpr int kReadMs = 1;
    // With word from the port, the timer only ends what silence ends and
    // notices a device gone, as the port's own poll would.
    static constexpr int kWatchMs = 50;

    // The clock defaults to the system's monotonic clock; tests give the manual one.
    explicit Listener(Clock clock = {}, QObject* parent = nullptr);
    ~Listener() override;

    // Starts on an open port; false when it is not open. The port's poll
    // stands still until Stop. `readable`, when given, is the port's device,
    // whose readyRead says when bytes are there: no wake-up every millisecond.
    bool Start(serial::PortReader port, QIODevice* readable = nullptr);
    // Ends listening: frames still held go out as they stand, and the port's
    // poll runs again.
    void Stop();
    bool Listening() const { return static_cast<bool>(port_); }

    const StationTally& Tally() const { return tally_; }
    void ResetTally() { tally_.Reset(); }
    // The wall-clock time, in microseconds since 1970, of a time stamp of a frame.
    std::int64_t EpochUs(std::int64_t monotonicUs) const { return monotonicUs + epochOffsetUs_; }

signals:
    // One frame, in line order, tallied already.
    void Heard(const listen::Frame& frame);
    // The device went away: listening has ended.
    void LineLost();

private:
    void Read();
    void Deliver(std::vector<Frame>& frames);
    // With a readable device: the timer for the framer's next deadline.
    void Arm(std::int64_t nowUs);

    Clock clock_;
    platform::Timer* read_;
    serial::PortReader port_;
    QMetaObject::Connection lost_;
    QPointer<QIODevice> readable_;
    Framer framer_;
    StationTally tally_;
    std::int64_t epochOffsetUs_ = 0;
};

}  // namespace listen
