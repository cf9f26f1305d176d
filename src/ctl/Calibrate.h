#pragma once

#include "Context.h"

#include <functional>
#include <map>

namespace calib {
class Calibration;
struct CalibrationRecord;
struct Attestation;
struct Result;
}  // namespace calib

namespace ctl {

struct CalibrationRun;

// kv27-ctl calibrate: the console's calibration driven from the command
// line, at the reference's one temperature (--reference) or at several
// (--points), with its record and certificate.
class CalibrateCommand : public Context {
public:
    // Writes a certificate's PDF: false with the reason.
    using CertificateWriter = std::function<bool(const calib::CalibrationRecord&, const QString&, QString&)>;

    using Context::Context;
    std::string_view Name() const override { return "calibrate"; }

    // calibrate --certificate: the writer, from the certificate module.
    void SetCertificateWriter(CertificateWriter writer) { certificate_ = std::move(writer); }

protected:
    Exit Run() override { return Calibrate(); }
    // Before the port is touched: the certificate's folder can take it.
    Exit Prepare() override { return CertificateWritable() ? Exit::Done : Exit::Failure; }
    std::optional<records::Kind> RecordKind() const override { return records::Kind::Calibration; }

private:
    Exit Calibrate();
    // The console's rules and the certificate's texts.
    void PrepareCalibration(calib::Calibration& procedure);
    // The certificate's attestation as remembered, with what the options give instead.
    calib::Attestation Attestation() const;
    // What the procedure says steers the run.
    void FollowCalibration(calib::Calibration& procedure, CalibrationRun& run, std::uint8_t station);
    void OnCalibrationPhase(calib::Calibration& procedure, CalibrationRun& run, int phase);
    // Once per channel and visit: what keeps a chosen channel from settling.
    void SayStuck(calib::Calibration& procedure, CalibrationRun& run);
    // How the run ended, said and printed, its certificate written.
    Exit CalibrationEnd(calib::Result& result, const CalibrationRun& run);
    // The previous as-left errors of --serial, from the records; none: no
    // earlier calibration (or no serial number to look it up by).
    std::optional<std::map<std::int16_t, std::array<std::optional<double>, 4>>> EarlierCalibration();
    // At a visit's prompt: one line of references from standard input; false
    // when none will come (end of input, Ctrl+C).
    bool AskReferences(calib::Calibration& procedure);
    // CalibratePrint.cpp: at the current temperature, the result as a table
    // or one JSON object; `refused` when the offsets were worked out but not
    // written. At several points, per point and channel.
    void PrintCalibration(const calib::CalibrationRecord& record, bool refused, const QString& certificate);
    void PrintPoints(const calib::CalibrationRecord& record, const QString& certificate);
    // --certificate: the PDF and the CSV beside it; false once said why.
    bool WriteCertificate(const calib::CalibrationRecord& record);
    bool CertificateWritable();

    CertificateWriter certificate_;
};

}  // namespace ctl
