#pragma once

#include "CommandLine.h"
#include "Link.h"
#include "Printer.h"
#include "records/Record.h"

#include <QObject>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace serial {
class PortMap;
class SerialLibrary;
class QtSerialLibrary;
}  // namespace serial
namespace ctl {
class NetworkModule;
}
namespace line {
class Line;
}
namespace profile {
struct Profile;
}
namespace calib {
class Calibration;
class PointCalibration;
struct CalibrationRecord;
struct PointsRecord;
struct Attestation;
}  // namespace calib
namespace records {
class Journal;
}

namespace ctl {

struct CalibrationRun;

// kv27-ctl's work for one command line: resolves the port, opens the line,
// runs the command through the line layer and says how it ended.
class Program : public QObject {
    Q_OBJECT
public:
    // Whose settings hold the COM map and the module's guard values.
    static constexpr const char* kConsoleApp = "kv27-console";

    // Writes a certificate's PDF: false with the reason.
    using CertificateWriter = std::function<bool(const calib::CalibrationRecord&, const QString&, QString&)>;

    Program(Options options, std::FILE* out, std::FILE* err);
    ~Program() override;

    // calibrate --certificate: the writer, from the certificate module.
    void SetCertificateWriter(CertificateWriter writer) { certificate_ = std::move(writer); }
    // calibrate --points --certificate: the writer of the certificate at several points.
    using PointsCertificateWriter = std::function<bool(const calib::PointsRecord&, const QString&, QString&)>;
    void SetPointsCertificateWriter(PointsCertificateWriter writer) { pointsCertificate_ = std::move(writer); }

    Exit Run();
    // SIGINT or SIGTERM: a watch ends after the reading in flight, with its
    // summary; anything else ends after the request in flight.
    void Interrupt();

private:
    using Temperatures = std::array<std::optional<std::int16_t>, 4>;

    Exit Ports();
    Exit Open(std::uint32_t baud, int parity, int stopBits);
    Exit Read();
    Exit Set();
    Exit Guarded(bool restart);
    Exit Restart() { return Guarded(true); }
    Exit Reset() { return Guarded(false); }
    Exit Detect();
    Exit Scan();
    Exit Watch();
    Exit Save();
    Exit Apply();
    Exit Commission();
    Exit Calibrate();
    // set offset(s): written, read back and compared.
    Exit SetOffsets(std::uint8_t station, Fields& fields);
    // calibrate: the console's rules and the certificate's texts.
    void PrepareCalibration(calib::Calibration& procedure);
    // The certificate's attestation as remembered, with what the options give instead.
    calib::Attestation Attestation() const;
    // calibrate: what the procedure says steers the run.
    void FollowCalibration(calib::Calibration& procedure, CalibrationRun& run, std::uint8_t station);
    // calibrate: how the run ended, said and printed; `finished` when it got
    // as far as as left.
    Exit CalibrationEnd(const calib::Calibration& procedure, const CalibrationRun& run, bool finished);
    // calibrate --points (CalibratePoints.cpp): the visits, their prompts and
    // references from standard input, the result and its record.
    Exit CalibratePoints();
    // The previous as-left errors of --serial, from the records; none: no
    // earlier calibration (or no serial number to look it up by).
    std::optional<std::map<std::int16_t, std::array<std::optional<double>, 4>>> EarlierCalibration();
    // At a visit's prompt: one line of references from standard input; false
    // when none will come (end of input, Ctrl+C).
    bool AskReferences(calib::PointCalibration& procedure);
    void PrintPoints(const calib::PointsRecord& record, const QString& certificate);
    // certificate verify FILE (VerifyCertificate.cpp).
    Exit VerifyCertificate();
    Exit Listen();
    // calibrate: the result as a table or one JSON object; `refused` when the
    // offsets were worked out but not written.
    void PrintCalibration(const calib::Calibration& procedure, bool refused, const QString& certificate);
    // calibrate --certificate: the PDF and the CSV beside it; false once said why.
    bool WriteCertificate(const calib::CalibrationRecord& record);
    // Before the port is touched: the certificate's folder can take it.
    bool CertificateWritable();
    // Writes what `wanted` holds and `current` lacks, in the order that
    // cannot strand the module; the PC follows its line, `station` its address.
    bool WriteProfile(const profile::Profile& wanted, const profile::Profile& current, std::uint8_t& station,
                      Exit& code);
    // Commissioning: waits until a module answers (factory settings first,
    // then a probe at every rate); false when interrupted, or the port is gone.
    bool FindModule(std::uint8_t& station, Exit& code);
    // Waits until the module at `station` has been silent for a while.
    void AwaitRemoval(std::uint8_t station);
    // One module from found to verified: its report row and how it ended;
    // `station` becomes the address it answers at by then.
    Exit CommissionOne(std::uint8_t& station, Fields& row);
    // The module's whole configuration, as a profile holds it.
    std::optional<profile::Profile> AskProfile(std::uint8_t station, Exit& code);
    Fields ProfileFields(const profile::Profile& p) const;
    void WriteStats();

    // The records (Recording.cpp). Opened before the port: false with the
    // exit status once said why, and then nothing is written to a module.
    bool OpenRecords(Exit& code);
    // Runs `action` and keeps its record: the module, its line and values
    // before and after, how it ended.
    Exit Recorded(records::Kind kind, Exit (Program::*action)());
    // commission: each module's row as its record.
    void RecordRow(const Fields& row);
    // commission: the module's serial number before it is written (asked
    // with --ask-serial); false when none will come (end of input, Ctrl+C).
    bool TakeSerial(std::uint8_t station);
    std::optional<QString> ReadInputLine();
    // calibrate: what the run found and left, for its record.
    void KeepCalibration(const calib::Calibration& procedure, bool refused);
    // The plant's copies still waiting, sent before the program ends.
    void CloseRecords();
    // The PC's line and the station, as the records keep them.
    QJsonObject LineNow(int station) const;
    bool Keep(const records::Record& record);
    Exit History();
    Exit PendingCount(records::Journal& journal);

    // One request, unless interrupted (Exit::Failure then).
    Reply Call(const Bytes& request);
    // Steps that belong together, on the line's sequencer: stops at the
    // first failure, says why on standard error; the line follows the module
    // to new settings (through Open). `station` is read when they have ended:
    // a run that moves the module names it where it answers by then.
    bool RunSteps(std::vector<line::Step> steps, const std::uint8_t& station, Exit& code);
    // A read of one register into `into`, which must outlive the run.
    static line::Step ValueStep(const Bytes& request, std::optional<std::uint16_t>& into);
    // A read of the four offsets into `into`, which must outlive the run.
    static line::Step OffsetsStep(std::uint8_t station, std::array<std::int16_t, 4>& into);
    // Says on standard error why a request failed; its exit status.
    Exit Say(const Reply& reply, std::uint8_t station);
    // One request; on failure says why on standard error.
    std::optional<Bytes> Ask(const Bytes& request, std::uint8_t station, Exit& code);
    std::optional<std::uint16_t> AskValue(const Bytes& request, std::uint8_t station, Exit& code);
    // A failure is left to the caller to say; `failed` (when given) gets its reply.
    std::optional<Temperatures> AskTemperatures(std::uint8_t station, Exit& code, qint64* at = nullptr,
                                                Reply* failed = nullptr);
    std::optional<std::array<std::int16_t, 4>> AskOffsets(std::uint8_t station, Exit& code);
    Exit CheckBack(const QString& what, std::uint16_t written, std::uint16_t read);

    // One line on standard error.
    void Note(const QString& message);
    // Progress on standard error: rewritten in place on a terminal, else one
    // line each.
    void Status(const QString& text);
    // Progress while a command waits: on a terminal as Status, else nothing.
    void Progress(const QString& text);
    // Takes the progress line off the terminal before a result is written.
    void EndProgress();
    Exit Fail(Exit code, const QString& message);
    // The line library for `map`: its serial ports, and any network line in
    // it. Fails (said) only when a network line's module cannot be loaded.
    Exit MakeLibrary(serial::PortMap map);
    // The network module, loaded on first use; nullptr after saying why not.
    const NetworkModule* Network(Exit& code);
    QString PortName() const;
    Fields Head(std::uint8_t station, qint64 epochMs) const;
    void WaitMs(int ms);

    Options o_;
    std::FILE* err_;
    Printer printer_;
    std::unique_ptr<serial::QtSerialLibrary> library_;
    std::unique_ptr<NetworkModule> netModule_;    // loaded for the first network line
    std::unique_ptr<serial::SerialLibrary> net_;  // over library_ when the map has a network line
    std::unique_ptr<line::Line> line_;
    std::unique_ptr<Link> link_;
    int portNumber_ = 0;
    bool opened_ = false;  // the port has opened once: later opens are the same adapter
    QString device_;
    std::unique_ptr<profile::Profile> wanted_;  // apply: read before the port opens
    bool interrupted_ = false;
    QObject* waiting_ = nullptr;  // the event loop a wait runs, for Interrupt
    CertificateWriter certificate_;
    PointsCertificateWriter pointsCertificate_;
    bool statusOpen_ = false;     // a status line on the terminal awaits its line end
    Exit followed_ = Exit::Done;  // how the last reopen to follow the module went
    // The records: where they go, what the command wrote and said meanwhile.
    std::unique_ptr<records::Journal> journal_;
    std::vector<Fields> printed_;
    QStringList notes_;
    QString moduleSerial_;       // commission: the module's in hand
    bool recordFailed_ = false;  // a record could not be kept: stop writing modules
    QJsonObject calibration_;    // calibrate: the channels, for the record's details
    bool calibrationRefused_ = false;
};

}  // namespace ctl
