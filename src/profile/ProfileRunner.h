#pragma once

#include "Profile.h"
#include "ProfileDiff.h"
#include "WritePlan.h"
#include "line/Request.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <vector>

namespace line {
class Line;
class Sequence;
struct SequenceEnd;
}  // namespace line

namespace profile {

// How a read, an apply or a restart ended.
struct RunResult {
    bool ok = false;                      // every request was answered, and after an apply nothing differs
    QString error;                        // the first request that failed, and how; empty when none did
    Profile read;                         // what was read: the configuration (read), what was read back (apply)
    std::vector<Difference> differences;  // apply: the profile against what was read back
    std::uint8_t station = 0;             // where the module answers now
    bool lineChanged = false;             // apply wrote a line setting: a restart makes it the module's own
    // A line setting's write went unanswered: the module may be at the old
    // setting or at the new one, and the PC stays at the old.
    bool uncertain = false;
};

// Carries a read or a write plan out on the line's step sequencer, which
// stops at the first request that is not answered and has the port follow
// the module to a new parity, stop bits or rate. Nothing here knows a window
// or a terminal; both watch Said and Finished.
class ProfileRunner : public QObject {
    Q_OBJECT
public:
    explicit ProfileRunner(line::Line& line, QObject* parent = nullptr);
    ~ProfileRunner() override;

    // Reads the whole configuration of the module at `station`. False (and
    // nothing sent) while a run is going or the port is closed.
    bool Read(std::uint8_t station);
    // Writes what `wanted` holds in the plan's order, then reads everything
    // back and compares. The port must be open at the module's settings.
    bool Apply(const Profile& wanted, std::uint8_t station, const PlanOptions& options = {});
    // Restarts the module at `station`.
    bool Restart(std::uint8_t station, std::uint16_t guard);

    bool Busy() const { return phase_ != Phase::Idle; }

signals:
    // One step's news, in the installed language: for a monitor or a terminal.
    void Said(const QString& text);
    // The port was opened again at the module's new setting (rate in bit/s;
    // stop bits and parity as the port's lists count them: 0 = 1, 1 = 2;
    // 0 none, 1 odd, 2 even).
    void LineFollowed(std::uint32_t baud, int stopBits, int parity);
    void Finished(const profile::RunResult& result);

private:
    enum class Phase { Idle, Reading, Writing, ReadingBack, Restarting };

    bool Start(Phase phase, std::vector<Step> steps);
    void OnFinished(const line::SequenceEnd& end);
    void Fail(const QString& error);
    void Finish();

    line::Line& line_;
    line::Sequence* sequence_;
    Phase phase_ = Phase::Idle;
    std::vector<Step> steps_;  // the plan the sequence runs, to name a failed step
    Profile wanted_;
    RunResult result_;
};

}  // namespace profile
