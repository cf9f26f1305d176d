#pragma once

#include "ScanTiming.h"
#include "platform/TickCount.h"
#include "protocol/Bytes.h"
#include "protocol/RegisterMap.h"

#include <QObject>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace line {
class Lease;
struct Result;
}  // namespace line

namespace scan {

// What the scan found at a station: what it made of the burst heard in its window.
enum class Finding {
    Answer,     // the station's ID
    Exception,  // the station refused the read: a device is there all the same
    Collision,  // a burst that fails the CRC: two stations at once, or noise
    Foreign,    // a well-formed frame that answers nothing the scan asked
};

enum class ScanEnd { Completed, Stopped, LineLost };

// One entry of the scan's list: every address where something answered.
struct Station {
    int address = 0;
    Finding finding = Finding::Answer;
    std::uint16_t id = 0;            // Answer only
    std::uint8_t exceptionCode = 0;  // Exception only
    int answerMs = 0;                // from the request's start to the reply's first byte
    bool late = false;               // the reply began only in the next station's window
    Bytes reply;

    bool Found() const { return finding == Finding::Answer || finding == Finding::Exception; }
};

struct ScanSettings {
    int first = kv27::kFirstStation;
    int last = kv27::kLastStation;
    int turnaroundMs = timing::kDefaultTurnaroundMs;
    bool echo = true;  // every request and reply to the monitor
};

// Asks stations one after the other for their ID and lists who answers. Each
// station gets the request and its answer window (ScanTiming); a reply whose
// first byte comes inside the window is that station's and is waited for
// until it is complete, falls quiet, or runs past any reply's length. The
// requests go through the line's exchange on the scan's lease, with that
// timing: they reach the monitor, not the link statistics (addresses nobody
// uses are asked on purpose). Under platform::ManualTime everything is exact.
class StationScan : public QObject {
    Q_OBJECT
public:
    static constexpr int kFirstStation = kv27::kFirstStation;
    static constexpr int kLastStation = kv27::kLastStation;
    // A burst that is not a complete reply ends after this much silence at
    // least: adapters hand bytes over in chunks, milliseconds apart.
    static constexpr int kQuietFloorMs = 20;
    // No burst is followed for longer than the longest frame takes.
    static constexpr std::size_t kLongestFrame = 256;

    explicit StationScan(QObject* parent = nullptr);
    ~StationScan() override;

    // Scans on a lease that is ready, of a line of that format; the lease
    // outlives the scan. False when the lease has ended or a scan already runs.
    bool Start(line::Lease& lease, const LineFormat& format, const ScanSettings& settings);
    void Stop();
    // Whether the requests from the next on, and their replies, go to the monitor.
    void SetEcho(bool on) { settings_.echo = on; }
    bool Running() const { return state_ != State::Idle; }

    const ScanSettings& Settings() const { return settings_; }
    int Current() const { return current_; }
    int Total() const { return settings_.last - settings_.first + 1; }
    // Stations whose turn is over.
    int Tried() const;
    int WindowMs() const { return windowMs_; }
    int TimeLeftMs() const;
    // The time the scan's own timings add up to for what it met so far: the
    // window of each silent station, and for each burst the time until it was
    // judged plus the silence before the next request.
    long long ScheduleMs() const { return scheduleMs_; }

    const std::vector<Station>& Stations() const { return stations_; }
    int FoundCount() const;
    // Another found station carries the same ID (IDs are random and may repeat).
    bool SharedId(const Station& station) const;

    static Bytes RequestFor(int address);

signals:
    void Trying(int address);
    void Sent(int address, const Bytes& frame);
    void Heard(const scan::Station& station);
    void Ended(scan::ScanEnd how);

private:
    enum class State { Idle, Asking };

    void Send();
    void Next();
    void OnResult(std::uint64_t run, const line::Result& result);
    void Judge(const line::Result& result);
    void Record(Station station);
    void Finish(ScanEnd how);

    line::Lease* lease_ = nullptr;
    ScanSettings settings_;
    LineFormat format_;
    State state_ = State::Idle;
    std::uint64_t run_ = 0;
    int current_ = 0;
    int windowMs_ = 0;
    int quietMs_ = 0;
    int capMs_ = 0;
    bool retried_ = false;
    Bytes frame_;
    Bytes previousFrame_;
    platform::Tick sentAt_ = 0;
    platform::Tick previousSentAt_ = 0;
    long long scheduleMs_ = 0;
    std::vector<Station> stations_;
};

}  // namespace scan
