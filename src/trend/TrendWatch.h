#pragma once

#include "Exchange.h"
#include "trend/CsvLine.h"
#include "trend/LogWriter.h"
#include "trend/PollSchedule.h"
#include "trend/SampleStore.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>

namespace serial {
class cComm;
}
namespace platform {
class Timer;
}

namespace console {

// A watch of the module's four channels: polls all temperatures through the
// exchange at fixed slots, keeps every sample with its statistics and writes
// each to the run's log as it comes. Gaps (the error mark, a poll with no
// valid reply) are kept as gaps. A watch ends when the user stops it, the
// port closes or is lost, or the log cannot be written; Stopped says why.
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

    using WallClock = std::function<trend::LocalStamp()>;
    static trend::LocalStamp LocalNow();

    TrendWatch(Exchange& line, serial::cComm& comm, WallClock wall = LocalNow, QObject* parent = nullptr);
    ~TrendWatch() override;

    // The shortest answered exchange at the line's current rate.
    int CycleMs() const;
    // A new run: clears the samples, opens a new log and polls at once. False
    // with the reason when the port is closed or the log cannot be made.
    bool Start(const Settings& settings, QString& error);
    void Stop();
    void SetEcho(bool echo) { settings_.echo = echo; }

    bool Watching() const { return watching_; }
    const trend::SampleStore& Samples() const { return samples_; }
    int IntervalMs() const { return schedule_.IntervalMs(); }
    QString LogPath() const { return log_.Path(); }
    trend::LocalStamp StartedAt() const { return startedAt_; }

    // Why a watch ended, in the installed language: made when asked, since a
    // text made before the translation is installed would stay Chinese.
    static QString StoppedByUser();
    static QString PortClosed();
    static QString PortLost();

signals:
    void SampleAdded();
    void Started();
    void Stopped(const QString& why);

private:
    void OnSlot();
    void Poll(std::uint64_t slot);
    void OnDone(std::uint64_t run, std::uint64_t slot, Outcome outcome, const Bytes& reply);
    void Record(std::uint64_t slot, const trend::Readings& readings, bool missed);
    void ArmNextSlot();
    void End(const QString& why);

    QPointer<Exchange> line_;
    bool PortOpen() const;

    QPointer<serial::cComm> comm_;  // the window's; gone first when the window closes
    WallClock wall_;
    platform::Timer* slotTimer_;
    trend::LogWriter log_;
    trend::SampleStore samples_;
    trend::PollSchedule schedule_;
    trend::LocalStamp startedAt_;
    Settings settings_;
    Bytes frame_;
    std::uint64_t run_ = 0;       // callbacks of an earlier run are ignored
    std::uint64_t nextSlot_ = 0;  // the next slot to poll at
    std::uint64_t recorded_ = 0;  // slots recorded so far: samples stay in time order
    bool pending_ = false;        // a poll of this run has not ended yet
    bool watching_ = false;
};

}  // namespace console
