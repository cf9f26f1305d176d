#pragma once

// One calibration of one module, on the line's lease: polls the four
// temperatures while it runs, judges their stability, works out the offsets
// (as found), writes them in one write when asked, reads them back and waits
// for stability again (as left). Nothing goes to the module but reads until
// Write() is called; stopping at any point writes nothing.

#include "Record.h"
#include "Stability.h"

#include "protocol/Bytes.h"

#include <QObject>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace line {
class Lease;
class Line;
class Sequence;
struct Step;
enum class Outcome;
}  // namespace line
namespace platform {
class Timer;
}

namespace calib {

// How one of the calibration's requests ended.
enum class QueryResult {
    Answer,     // the reply to the request
    Exception,  // the module refused it
    NoAnswer,   // nothing that answers it before the deadline
    LineLost,   // the port closed or went away, or took no bytes
};

// How the procedures count an exchange's outcome: a garbled reply is as
// good as none, anything that ends the line is the line lost.
QueryResult QueryResultOf(line::Outcome outcome);

// One request of a procedure as a step of its sequence: the procedure judges
// every outcome itself, so the run goes on after any (a silent poll counts
// against the channels, a silent write is settled by its read-back). A reply
// goes to `heard`, a lost line to `lost` and nothing else; any other outcome
// to `done`, with no bytes for a request that got no answer.
line::Step QueryStep(Bytes request, std::function<void(const Bytes&)> heard, std::function<void()> lost,
                     std::function<void(QueryResult result, const Bytes& reply)> done);

struct CalibSettings {
    static constexpr int kDefaultToleranceTenths = 2;
    // Thirty polls to a default window. A module samples its sensors a few
    // times a second, so polling faster only averages more of its noise.
    static constexpr int kDefaultPollMs = 1000;
    StabilitySettings stability;
    int toleranceTenths = kDefaultToleranceTenths;  // as left within ± this passes
    int pollMs = kDefaultPollMs;
    // As-found errors within ± this keep their offset; none: half the tolerance.
    std::optional<double> adjustmentLimitTenths;
};

class Calibration : public QObject {
    Q_OBJECT
public:
    enum class Phase {
        Idle,      // no lease
        Starting,  // waiting for the line, reading the module's ID
        AsFound,   // polling; Compute() once every chosen channel is stable
        Computed,  // proposals shown; Write() puts them in
        Writing,   // the write and its read-back
        AsLeft,    // polling again until every chosen channel is stable
        Done,      // as left recorded: a certificate can be made
    };

    using Clock = std::function<QDateTime()>;

    // The line outlives the calibration.
    explicit Calibration(line::Line& line, QObject* parent = nullptr);
    ~Calibration() override;

    // Borrows the line and starts polling station `station`; false with the
    // reason when the port is closed or the line is held by another borrower.
    bool Start(std::uint8_t station, QString& why);
    // Gives the line back; writes nothing.
    void Stop();

    void SetSettings(const CalibSettings& settings);
    const CalibSettings& Settings() const { return settings_; }
    // An empty reference leaves the channel out. Changing a reference after
    // a computation asks for a new one.
    void SetReferences(const std::array<std::optional<std::int16_t>, 4>& referencesTenths);
    void SetClock(Clock clock) { clock_ = std::move(clock); }
    // How the record names the port; empty (the default): COMn of the line.
    // A program given a device path names that device, not the COM number
    // the line stands it in for.
    void SetPortName(const QString& name) { portName_ = name; }

    Phase CurrentPhase() const { return phase_; }
    StabilityState Channel(int index) const;  // index 0..3
    bool Chosen(int index) const { return references_[static_cast<std::size_t>(index)].has_value(); }
    // Every chosen channel stable, and at least one chosen.
    bool AllStable() const;
    bool CanCompute() const;
    bool CanWrite() const;

    // Reads the current offsets and works out the proposals (Computed).
    bool Compute();
    const std::array<ChannelProposal, 4>& Proposals() const { return proposals_; }
    // One write of all four offsets: the proposals, and the current value for
    // every channel without one; then the read-back, then as left.
    bool Write();

    // The record so far (as found after Compute, as left once Done).
    const CalibrationRecord& Record() const { return record_; }
    void SetAttestation(const Attestation& attestation) { record_.attestation = attestation; }

signals:
    void PhaseChanged(calib::Calibration::Phase phase);
    // New readings (every poll).
    void Polled();
    // Something the user has to know: a failed read, a read-back that differs, the line lost.
    void Problem(const QString& text);
    void Sent(const Bytes& frame);
    void Heard(const Bytes& reply);

private:
    using Done = std::function<void(QueryResult result, const Bytes& reply)>;
    // One request on the lease's sequencer, after those before it; `done`
    // hears how it ended unless the line was lost.
    void Enqueue(Bytes request, Done done);
    void OnReady();
    void OnPollTimer();
    void OnPolled(QueryResult result, const Bytes& reply);
    void OnOffsets(QueryResult result, const Bytes& reply);
    void OnWritten(QueryResult result);
    void OnReadBack(QueryResult result, const Bytes& reply);
    void CheckAsLeft();
    void RestartStability();
    void SetPhase(Phase phase);
    void Lost();
    void FillLine();

    line::Line& line_;
    std::unique_ptr<line::Lease> lease_;
    std::unique_ptr<line::Sequence> sequence_;  // on the lease: every request of the procedure
    platform::Timer* poll_;
    bool computing_ = false;  // the offsets for a computation are being read
    CalibSettings settings_;
    std::array<std::optional<std::int16_t>, 4> references_{};
    std::array<Stability, 4> channels_;
    std::array<ChannelProposal, 4> proposals_{};
    std::array<std::int16_t, 4> written_{};
    std::uint8_t station_ = 0;
    Phase phase_ = Phase::Idle;
    CalibrationRecord record_;
    Clock clock_;
    QString portName_;
};

}  // namespace calib
