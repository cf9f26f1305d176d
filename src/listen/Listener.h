#pragma once

// Listens on an open port without ever writing to it: reads the line every
// millisecond past the port's own poll (which stands still meanwhile, so no
// exchange sees the bytes), frames what it hears and tallies it per station.

#include "Framer.h"
#include "StationTally.h"

#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>

#include "serial/cComm.h"

namespace platform {
class Timer;
}

namespace listen {

class Listener : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<std::int64_t()>;  // monotonic microseconds

    // Finer than any adapter's delivery interval, so a chunk's time is the
    // time it came, to a millisecond.
    static constexpr int kReadMs = 1;

    // The clock defaults to the system's monotonic clock; tests give the manual one.
    explicit Listener(Clock clock = {}, QObject* parent = nullptr);
    ~Listener() override;

    // Starts on an open port; false when it is not open. The port's poll
    // stands still until Stop.
    bool Start(serial::cComm& port);
    // Ends listening: frames still held go out as they stand, and the port's
    // poll runs again.
    void Stop();
    bool Listening() const { return port_ != nullptr; }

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

    Clock clock_;
    platform::Timer* read_;
    QPointer<serial::cComm> port_;
    Framer framer_;
    StationTally tally_;
    std::int64_t epochOffsetUs_ = 0;
};

}  // namespace listen
