#pragma once

#include "CsvRow.h"
#include "LogWriter.h"
#include "PollSchedule.h"
#include "RunSamples.h"
#include "SampleStore.h"
#include "line/Request.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace line {
class Line;
}
namespace platform {
class Timer;
}

namespace trend {

// A watch of the four channels of one or more stations: at fixed slots, one
// round reads every station's temperatures in turn through the line's
// exchange, one request after the other (a button pressed meanwhile goes out
// between two of them), keeps every station's samples with their statistics
// apart and writes each poll made to the run's log as it comes, stamped with
// the moment its request went out. A station that does not answer costs the
// round its answer window and leaves gaps in its own curves only. Gaps (the error mark, a poll with no valid reply) are
// kept as gaps; a poll that could not be made because another user held the
// line is counted as held and never logged. A watch ends when the user stops
// it, the port closes or is lost, or the log cannot be written; Stopped says
// why.
class TrendWatch : public QObject {
    Q_OBJECT
public:
    // The four temperatures of one station: 8 bytes out, 13 back.
    static constexpr std::size_t kRequestBytes = 8;
    static constexpr std::size_t kReplyBytes = 13;
    // A day of samples at one a second is held without reallocating.
    static constexpr std::size_t kReservedSamples = 86'400;
    // After a poll was cancelled, the end is decided once the exchange has
    // said whether the line was lost.
    static constexpr int kEndCheckMs = 1;

    struct Settings {
        std::uint8_t address = kv27::kDefaultStationAddress;
        int intervalMs = 1000;
        QString folder;
        bool echo = false;
        // The stations to watch, in the order polled; empty: `address` alone.
        std::vector<std::uint8_t> stations = {};

        std::vector<std::uint8_t> Watched() const { return stations.empty() ? std::vector{address} : stations; }
    };

    using WallClock = std::function<LocalStamp()>;
    static LocalStamp LocalNow();

    // The line outlives the watch.
    explicit TrendWatch(line::Line& line, WallClock wall = LocalNow, QObject* parent = nullptr);
    ~TrendWatch() override;

    // The shortest answered exchange at the line's current format.
    int CycleMs() const;
    // The shortest interval for a round of `stations` at the line's format.
    int ShortestIntervalMs(std::size_t stations) const;
    // A new run: clears the samples, opens a new log and polls at once. False
    // with the reason when the port is closed or the log cannot be made.
    bool Start(const Settings& settings, QString& error);
    void Stop();
    // Ends the watch with the reason given.
    void Stop(const QString& why);
    void SetEcho(bool echo) { settings_.echo = echo; }

    bool Watching() const { return watching_; }
    // The first station's samples (the only one's, when one is watched).
    const SampleStore& Samples() const;
    // Every station's.
    const RunSamples& Stations() const { return stations_; }
    int IntervalMs() const { return schedule_.IntervalMs(); }
    QString LogPath() const { return log_.Path(); }
    LocalStamp StartedAt() const { return startedAt_; }

    // Why a watch ended, in the installed language: made when asked, since a
    // text made before the translation is installed would stay Chinese.
    static QString StoppedByUser();
    static QString PortClosed();
    static QString PortLost();
    static QString WindowClosed();
    static QString LogFailed(const QString& reason);

signals:
    void SampleAdded();
    void Started();
    void Stopped(const QString& why);

private:
    void OnSlot();
    void Poll(std::uint64_t slot, std::size_t station);
    void OnDone(std::uint64_t run, std::uint64_t slot, std::size_t station, line::Outcome outcome, const Bytes& reply,
                platform::Tick sentAt);
    void Record(std::size_t station, platform::Tick sentAt, const Readings& readings, bool missed);
    void ArmNextSlot();
    void End(const QString& why, bool logFailureSaid = false);

    line::Line& line_;
    WallClock wall_;
    platform::Timer* slotTimer_;
    LogWriter log_;
    RunSamples stations_;
    PollSchedule schedule_;
    LocalStamp startedAt_;
    platform::Tick startTick_ = 0;
    Settings settings_;
    std::vector<Bytes> frames_;   // one per station, in the order polled
    std::uint64_t run_ = 0;       // callbacks of an earlier run are ignored
    std::uint64_t nextSlot_ = 0;  // the next slot to poll at
    bool pending_ = false;        // a round of this run has not ended yet
    bool watching_ = false;
};

}  // namespace trend
