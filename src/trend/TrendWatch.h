#pragma once

#include "CsvLine.h"
#include "LogWriter.h"
#include "PollSchedule.h"
#include "SampleStore.h"
#include "line/Request.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

namespace line {
class Line;
}
namespace platform {
class Timer;
}

namespace trend {

// A watch of the module's four channels: polls all temperatures through the
// line's exchange at fixed slots, keeps every sample with its statistics and
// writes each poll made to the run's log as it comes, stamped with the moment
// its request went out. Gaps (the error mark, a poll with no valid reply) are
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
    };

    using WallClock = std::function<LocalStamp()>;
    static LocalStamp LocalNow();

    // The line outlives the watch.
    explicit TrendWatch(line::Line& line, WallClock wall = LocalNow, QObject* parent = nullptr);
    ~TrendWatch() override;

    // The shortest answered exchange at the line's current format.
    int CycleMs() const;
    // A new run: clears the samples, opens a new log and polls at once. False
    // with the reason when the port is closed or the log cannot be made.
    bool Start(const Settings& settings, QString& error);
    void Stop();
    // Ends the watch with the reason given.
    void Stop(const QString& why);
    void SetEcho(bool echo) { settings_.echo = echo; }

    bool Watching() const { return watching_; }
    const SampleStore& Samples() const { return samples_; }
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
    void Poll(std::uint64_t slot);
    void OnDone(std::uint64_t run, std::uint64_t slot, line::Outcome outcome, const Bytes& reply,
                platform::Tick sentAt);
    void Record(platform::Tick sentAt, const Readings& readings, bool missed);
    void ArmNextSlot();
    void End(const QString& why, bool logFailureSaid = false);

    line::Line& line_;
    WallClock wall_;
    platform::Timer* slotTimer_;
    LogWriter log_;
    SampleStore samples_;
    PollSchedule schedule_;
    LocalStamp startedAt_;
    platform::Tick startTick_ = 0;
    Settings settings_;
    Bytes frame_;
    std::uint64_t run_ = 0;       // callbacks of an earlier run are ignored
    std::uint64_t nextSlot_ = 0;  // the next slot to poll at
    bool pending_ = false;        // a poll of this run has not ended yet
    bool watching_ = false;
};

}  // namespace trend
