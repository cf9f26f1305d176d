#pragma once

// One calibration of one module at one or several temperatures, on the
// line's lease: a visit per point as found, then the adjustment (one write of
// the four offsets and its read-back), then a visit per point as left (or at
// the adjustment point only). At each visit the references are given; the
// procedure polls until every chosen channel is stable and keeps the means
// and their scatter. The single-point trim is the calibration with one point
// at the current temperature. Nothing goes to the module but reads until the
// as-found visits are done; stopping writes nothing more.

#include "Points.h"
#include "Stability.h"

#include "protocol/Bytes.h"

#include <QObject>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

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

// How the procedure counts an exchange's outcome: a garbled reply is as
// good as none, anything that ends the line is the line lost.
QueryResult QueryResultOf(line::Outcome outcome);

// One request of the procedure as a step of its sequence: the procedure
// judges every outcome itself, so the run goes on after any (a silent poll
// counts against the channels, a silent write is settled by its read-back). A
// reply goes to `heard`, a lost line to `lost` and nothing else; any other
// outcome to `done`, with no bytes for a request that got no answer.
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

// Who moves the calibration on: by default it takes a visit once its
// channels are stable and writes as soon as the adjustment is worked out.
struct Steering {
    bool takeByHand = false;   // an as-found visit waits for Take() (the window's 计算)
    bool writeByHand = false;  // the adjustment waits for Write() (the window's 写入, the tool's check)
};

class Calibration : public QObject {
    Q_OBJECT
public:
    enum class Phase {
        Idle,      // no lease
        Starting,  // waiting for the line, reading the module's ID
        Asking,    // a visit waits for its references
        Settling,  // polling until every chosen channel is stable
        Computed,  // the adjustment worked out: Write() puts it in
        Writing,   // reading the offsets, the write and its read-back
        Done,      // the record is whole and sealed: a certificate can be made
    };

    using Clock = std::function<QDateTime()>;

    // The line outlives the calibration.
    explicit Calibration(line::Line& line, QObject* parent = nullptr);
    ~Calibration() override;

    void SetSettings(const CalibSettings& settings, const PointSettings& points);
    const CalibSettings& Settings() const { return settings_; }
    void SetSteering(const Steering& steering) { steering_ = steering; }
    void SetClock(Clock clock) { clock_ = std::move(clock); }
    // How the record names the port; empty (the default): COMn of the line.
    // A program given a device path names that device, not the COM number
    // the line stands it in for.
    void SetPortName(const QString& name) { portName_ = name; }
    // The serial number and the attestation are sealed with the record:
    // once Done they stay as they were.
    void SetSerial(const QString& serial) {
        if (phase_ != Phase::Done) record_.serial = serial;
    }
    void SetAttestation(const Attestation& attestation) {
        if (phase_ != Phase::Done) record_.attestation = attestation;
    }
    // The previous as-left errors of this serial number; none: no earlier calibration.
    void SetEarlier(const std::optional<EarlierAsLeft>& earlier) { earlier_ = earlier; }

    // Borrows the line and reads the module's ID; false with the reason when
    // the station is not one module, the port is closed or the line is held.
    // No points: one point at the current temperature, named after the first
    // reference it is given.
    bool Start(std::uint8_t station, const std::vector<std::int16_t>& pointsTenths, QString& why);
    // Gives the line back; writes nothing.
    void Stop();

    Phase CurrentPhase() const { return phase_; }
    // The visit asked for or settling, from 1, and how many there are.
    int Visit() const { return visit_ + 1; }
    int Visits() const;
    // The point of the current visit, and whether it is an as-left visit.
    std::int16_t VisitPoint() const;
    bool VisitAsLeft() const;

    // The references of the current visit (an empty one leaves the channel
    // out of it): starts its settling afresh. After the adjustment is worked
    // out by hand, and before it is written, they take the last as-found
    // visit back. False when no visit takes them.
    bool SetReferences(const std::array<std::optional<std::int16_t>, 4>& referencesTenths);
    // Takes an as-found visit by hand once every chosen channel is stable.
    bool CanTake() const;
    bool Take();
    // Whether there is anything the write can leave trimmed or verified.
    bool CanWrite() const;
    // One write of the four offsets when any changes, its read-back, then as left.
    bool Write();

    StabilityState Channel(int index) const;  // index 0..3
    bool Chosen(int index) const { return references_[static_cast<std::size_t>(index)].has_value(); }
    // Every chosen channel stable, and at least one chosen.
    bool AllStable() const;
    // The record so far: as found, the adjustment once worked out, the rest once Done.
    const CalibrationRecord& Record() const { return record_; }

signals:
    void PhaseChanged(calib::Calibration::Phase phase);
    // A visit waits for its references: the prompt's moment.
    void Asking(int visit, int visits);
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
    void OnPollTimer();
    void Poll();
    void OnId(QueryResult result, const Bytes& reply);
    void OnPolled(QueryResult result, const Bytes& reply);
    void TakeVisit();
    void Ask();
    void Adjust();
    void OnOffsets(QueryResult result, const Bytes& reply);
    void Proceed();
    void OnReadBack(QueryResult result, const Bytes& reply);
    void Finish();
    void RestartStability();
    void SetPhase(Phase phase);
    void Lost();
    void DescribeLine();
    // Indexes of the points visited as left, and the point of the current visit.
    std::vector<std::size_t> AsLeftPoints() const;
    std::size_t VisitIndex() const;

    line::Line& line_;
    std::unique_ptr<line::Lease> lease_;
    std::unique_ptr<line::Sequence> sequence_;  // on the lease: every request of the procedure
    platform::Timer* poll_;
    CalibSettings settings_;
    Steering steering_;
    std::array<std::optional<std::int16_t>, 4> references_{};
    std::array<Stability, 4> channels_;
    std::array<std::int16_t, 4> written_{};
    std::optional<EarlierAsLeft> earlier_;
    std::uint8_t station_ = 0;
    int visit_ = 0;
    bool atCurrent_ = false;  // one point at the current temperature
    bool wrote_ = false;      // the write has gone out
    bool polling_ = false;    // a poll is queued or on the line
    Phase phase_ = Phase::Idle;
    CalibrationRecord record_;
    Clock clock_;
    QString portName_;
};

}  // namespace calib
