#pragma once

// One calibration of one module at several temperatures, on the line's
// lease: a visit per point as found, then the adjustment (one write of the
// four offsets and its read-back), then a visit per point as left (or at the
// adjustment point only). At each visit the technician sets the bath and
// gives the references; the procedure polls until every chosen channel is
// stable and keeps the means and their scatter. Nothing goes to the module
// but reads until the as-found visits are done; stopping writes nothing more.

#include "Calibration.h"
#include "Points.h"

#include <QObject>

#include <memory>

namespace calib {

class PointCalibration : public QObject {
    Q_OBJECT
public:
    enum class Phase {
        Idle,      // no lease
        Starting,  // waiting for the line, reading the module's ID
        Asking,    // a visit waits for its references
        Settling,  // polling until every chosen channel is stable
        Writing,   // reading the offsets, the write and its read-back
        Done,      // the record is whole: a certificate can be made
    };

    // The line outlives the procedure.
    explicit PointCalibration(line::Line& line, QObject* parent = nullptr);
    ~PointCalibration() override;

    void SetSettings(const CalibSettings& settings, const PointSettings& points);
    const CalibSettings& Settings() const { return settings_; }
    void SetClock(Calibration::Clock clock) { clock_ = std::move(clock); }
    void SetPortName(const QString& name) { portName_ = name; }
    void SetSerial(const QString& serial) { record_.serial = serial; }
    void SetAttestation(const Attestation& attestation) { record_.attestation = attestation; }
    // The previous as-left errors of this serial number; none: no earlier calibration.
    void SetEarlier(const std::optional<EarlierAsLeft>& earlier) { earlier_ = earlier; }

    // Borrows the line and reads the module's ID; false with the reason.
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
    // out of it): starts its settling. False when no visit asks for them.
    bool SetReferences(const std::array<std::optional<std::int16_t>, 4>& referencesTenths);

    StabilityState Channel(int index) const;
    bool Chosen(int index) const { return references_[static_cast<std::size_t>(index)].has_value(); }
    const PointsRecord& Record() const { return record_; }
    // The four offsets read before the write, once read.
    const std::array<std::int16_t, 4>& OffsetsBefore() const { return offsetsBefore_; }

signals:
    void PhaseChanged(calib::PointCalibration::Phase phase);
    // A visit waits for its references: the prompt's moment.
    void Asking(int visit, int visits);
    void Polled();
    void Problem(const QString& text);
    void Sent(const Bytes& frame);
    void Heard(const Bytes& reply);

private:
    using Done = std::function<void(QueryResult result, const Bytes& reply)>;
    void Enqueue(Bytes request, Done done);
    void OnPollTimer();
    void OnPolled(QueryResult result, const Bytes& reply);
    void TakeVisit();
    void Ask();
    void Adjust();
    void OnOffsets(QueryResult result, const Bytes& reply);
    void OnReadBack(QueryResult result, const Bytes& reply);
    void Finish();
    void SetPhase(Phase phase);
    void Lost();
    // Indexes of the points visited as left.
    std::vector<std::size_t> AsLeftPoints() const;

    line::Line& line_;
    std::unique_ptr<line::Lease> lease_;
    std::unique_ptr<line::Sequence> sequence_;
    platform::Timer* poll_;
    CalibSettings settings_;
    std::array<std::optional<std::int16_t>, 4> references_{};
    std::array<Stability, 4> channels_;
    std::array<std::int16_t, 4> offsetsBefore_{};
    std::array<std::int16_t, 4> written_{};
    std::optional<EarlierAsLeft> earlier_;
    std::uint8_t station_ = 0;
    int visit_ = 0;
    bool wrote_ = false;
    Phase phase_ = Phase::Idle;
    PointsRecord record_;
    Calibration::Clock clock_;
    QString portName_;
};

}  // namespace calib
