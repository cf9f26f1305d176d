// kv27-ctl calibrate --points: the calibration at several temperatures
// (calib::PointCalibration on the line's lease), each visit's references
// read from standard input so that a script or a here-document drives it.
// Part of Program: the same line, printer, records and exit statuses.

#include "Calibrate.h"

#include "calib/CertificateData.h"
#include "calib/ForRecords.h"
#include "calib/PointCalibration.h"
#include "calib/Points.h"
#include "calib/PointsJson.h"
#include "calib/Stored.h"
#include "line/Line.h"
#include "protocol/Reference.h"
#include "protocol/RegisterMap.h"
#include "records/Journal.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QTimer>

namespace ctl {
namespace {

using Phase = calib::PointCalibration::Phase;

// Requests in a row without a word from the module: it has gone quiet.
constexpr int kSilentRequests = 5;

// Settings are loaded under the console's application name, so the command line calibrates with
// whatever the console has stored, before the options below override parts of it.
const QString kApp = QString::fromLatin1(Context::kConsoleApp);

// Formats an optional value given in tenths of a degree through MeanDegrees, to the hundredth; an
// absent value prints as a dash so each table column keeps its place.
QString Hundredths(const std::optional<double>& tenths) {
    return tenths ? calib::MeanDegrees(*tenths) : QStringLiteral("-");
}
// Expanded uncertainty with three decimals, e.g. 0.0456 prints as "0.046".
QString Uncertainty(double c) { return QString::number(c, 'f', 3); }

// Names the visit the procedure is at: "as found" until VisitAsLeft holds, then "as left",
// followed by the visit's point; both the progress line and the prompt use it.
QString VisitText(const calib::PointCalibration& p) {
    return QStringLiteral("%1 at %2 °C")
        .arg(p.VisitAsLeft() ? QStringLiteral("as left") : QStringLiteral("as found"), calib::Degrees(p.VisitPoint()));
}

// Builds the status line shown on each poll. Only chosen channels appear. Each shows its mean once
// stability has one, else its last reading, else a dash, and a state in which an error outranks
// stability, e.g. "CH2 25.31 stable".
QString ProgressLine(const calib::PointCalibration& p) {
    QStringList channels;
    for (int i = 0; i < kv27::kChannelCount; ++i) {
        if (!p.Chosen(i)) continue;
        const calib::StabilityState s = p.Channel(i);
        const QString value = s.meanTenths   ? calib::MeanDegrees(*s.meanTenths)
                              : s.lastTenths ? calib::Degrees(*s.lastTenths)
                                             : QStringLiteral("-");
        channels << QStringLiteral("CH%1 %2 %3")
                        .arg(i + 1)
                        .arg(value)
                        .arg(s.inError ? QStringLiteral("error")
                                       : (s.stable ? QStringLiteral("stable") : QStringLiteral("waiting")));
    }
    return QStringLiteral("%1: %2").arg(VisitText(p), channels.join(QStringLiteral(", ")));
}

}  // namespace

// Looks up only when both a serial number and a journal exist. A failed history query is noted and
// treated as no earlier calibration, so the run goes on without drift instead of failing.
std::optional<calib::EarlierAsLeft> CalibrateCommand::EarlierCalibration() {
    if (o_.serial.empty() || !journal_) return std::nullopt;
    records::HistoryFilter filter;
    filter.serial = QString::fromStdString(o_.serial);
    filter.kind = records::Kind::Calibration;
    QString why;
    const auto history = journal_->History(filter, why);
    if (!history) {
        Note(QStringLiteral("records: %1; the drift is not worked out").arg(why));
        return std::nullopt;
    }
    // Newest first: the first that left the module checked at its points.
    for (const records::Record& r : *history)
        if (const auto earlier = calib::EarlierFromJson(r.details)) return earlier;
    // No record yields as-left values, an empty history included.
    return std::nullopt;
}

// Loops until a line parses as four references. The progress line is ended first so the prompt
// does not run into it, and the prompt goes to the error stream. Returns false only when
// ReadInputLine gives nothing.
bool CalibrateCommand::AskReferences(calib::PointCalibration& procedure) {
    for (;;) {
        EndProgress();
        const QByteArray prompt = QStringLiteral("point %1/%2: %3: set the bath, then type the references T1,T2,T3,T4")
                                      .arg(procedure.Visit())
                                      .arg(procedure.Visits())
                                      .arg(VisitText(procedure))
                                      .toUtf8();
        std::fprintf(err_, "%s\n", prompt.constData());
        // Flushed so the prompt is visible before the blocking read.
        std::fflush(err_);
        const auto line = ReadInputLine();
        if (!line) return false;
        // Value-initialised so every channel starts empty; ReadReferences fills only the fields
        // the line gives.
        std::array<std::optional<std::int16_t>, 4> references{};
        if (kv27::ReadReferences(line->trimmed().toStdString(), references)) {
            procedure.SetReferences(references);
            return true;
        }
        // A malformed line does not end the run: the reason is noted and the same visit is
        // prompted again.
        Note(QStringLiteral("not four references: '%1'; type them as T1,T2,T3,T4 in degrees with at most one "
                            "decimal, an empty field leaving that channel out (,25.3,,)")
                 .arg(line->trimmed()));
    }
}

// The module's ID is read first, so a station that does not answer ends the command with
// AskValue's code before any procedure starts.
Exit CalibrateCommand::CalibratePoints() {
    const auto station = static_cast<std::uint8_t>(o_.station);
    Exit code = Exit::Done;
    if (!AskValue(kv27::ReadId(station), station, code)) return code;

    // Stored settings come first, then the options replace the poll interval and whether as left
    // is taken at every point.
    calib::PointCalibration procedure(*line_);
    calib::CalibSettings settings = calib::LoadSettings(kApp);
    settings.pollMs = o_.intervalMs;
    calib::PointSettings points = calib::LoadPointSettings(settings, kApp);
    points.asLeftEveryPoint = o_.asLeftEveryPoint;
    procedure.SetSettings(settings, points);
    procedure.SetPortName(PortName());
    procedure.SetSerial(QString::fromStdString(o_.serial));
    procedure.SetAttestation(Attestation());
    procedure.SetEarlier(EarlierCalibration());

    // The run is driven by the procedure's signals inside this loop. result keeps the first exit
    // other than Done, silent counts requests since the last reply, stopping marks the Idle caused
    // by Stop below, and written records that a write-multiple frame went out.
    QEventLoop loop;
    Exit result = Exit::Done;
    int silent = 0;
    bool stopping = false;
    bool written = false;
    // Only the first failure is kept in result, but every call quits the loop.
    const auto end = [&](Exit e) {
        if (result == Exit::Done) result = e;
        loop.quit();
    };
    connect(&procedure, &calib::PointCalibration::Sent, &loop, [&](const Bytes& frame) {
        // frame[1] is the function code, so a write-multiple frame marks that offsets may have
        // reached the module. With kSilentRequests at 5, the fifth request in a row without a
        // reply ends the run as NoAnswer.
        if (frame.size() > 1 && frame[1] == kv27::kFnWriteMultiple) written = true;
        if (++silent >= kSilentRequests && result == Exit::Done) end(Say(Reply{Exit::NoAnswer, {}, 0, 0, 0}, station));
    });
    connect(&procedure, &calib::PointCalibration::Heard, &loop, [&](const Bytes& reply) {
        // Any reply resets the silence count; a function byte carrying the exception flag ends the
        // run with reply[2] as the exception code.
        silent = 0;
        if (reply.size() > 2 && (reply[1] & kv27::kExceptionFlag) && result == Exit::Done)
            end(Say(Reply{Exit::ExceptionReply, reply, reply[2], 0, 0}, station));
    });
    connect(&procedure, &calib::PointCalibration::Problem, &loop, [&](const QString& text) {
        // Problems are noted only while the procedure runs and nothing has failed yet; the last
        // note becomes the reason if the procedure falls back to Idle.
        if (result == Exit::Done && procedure.CurrentPhase() != Phase::Idle) Note(text);
    });
    connect(&procedure, &calib::PointCalibration::Polled, &loop, [&] { Status(ProgressLine(procedure)); });
    connect(&procedure, &calib::PointCalibration::Asking, &loop, [&] {
        // Not inside the procedure's report: the prompt waits in an event loop of its own.
        QTimer::singleShot(0, &loop, [&] {
            // Checked again because between the signal and the timer the phase may have moved on
            // or the run may have failed.
            if (procedure.CurrentPhase() != Phase::Asking || result != Exit::Done) return;
            if (!AskReferences(procedure))
                end(Fail(Exit::Failure, interrupted_ ? QStringLiteral("interrupted")
                                                     : QStringLiteral("standard input ended before the references "
                                                                      "of every point")));
        });
    });
    // Done quits the loop with result unchanged. Idle while not stopping means the procedure gave
    // up by itself; this is reported as LineLost, with the last note as the reason or "line lost"
    // when there is none.
    connect(&procedure, &calib::PointCalibration::PhaseChanged, &loop, [&](Phase phase) {
        if (phase == Phase::Done) loop.quit();
        if (phase == Phase::Idle && !stopping)
            end(Fail(Exit::LineLost, QStringLiteral("the calibration stopped: %1")
                                         .arg(notes_.isEmpty() ? QStringLiteral("line lost") : notes_.last())));
    });
    QString why;
    // When Start refuses, nothing has run and its reason becomes the failure.
    if (!procedure.Start(station, o_.points, why)) return Fail(Exit::Failure, why);
    // waiting_ points at the loop only while it runs. An interruption that came before this point
    // skips the loop entirely.
    waiting_ = &loop;
    if (!interrupted_) loop.exec();
    waiting_ = nullptr;
    EndProgress();
    // An interruption during Writing waits for the next phase change, so the write to the module
    // is not cut off halfway.
    if (interrupted_ && procedure.CurrentPhase() == Phase::Writing) {
        QEventLoop rest;
        connect(&procedure, &calib::PointCalibration::PhaseChanged, &rest, &QEventLoop::quit);
        rest.exec();
    }
    // Read before Stop, since Stop changes the phase; stopping is set first so the Idle that Stop
    // causes is not taken as a lost line.
    const bool finished = procedure.CurrentPhase() == Phase::Done;
    stopping = true;
    procedure.Stop();
    // The record is taken for an unfinished run too, so the journal keeps what was found and what
    // was left.
    calib::PointsRecord record = procedure.Record();
    forRecord_.moduleId = record.moduleId;  // records: what the run found and left
    forRecord_.calibration = calib::ForRecords(record);
    // An unfinished run with result still Done becomes Failure. When a write-multiple frame went
    // out, offsets may have changed without an as-left check, and this is said.
    if (!finished) {
        if (result == Exit::Done) result = Exit::Failure;
        if (written) Note(QStringLiteral("stopped after the offsets were written; as left not recorded"));
        return result;
    }
    // The record keeps the number and the hash whether or not a PDF is made,
    // so that a certificate made from it later can be checked against it.
    calib::Seal(record);
    // Converted again after sealing so the journal entry carries the certificate number and hash.
    forRecord_.calibration = calib::ForRecords(record);
    QString certificate;
    if (!o_.certificate.empty()) {
        const QString pdf = QString::fromStdString(o_.certificate);
        // Preset so that a missing writer still gives a reason; a writer that fails sets its own.
        QString error = QStringLiteral("no certificate writer");
        if (pointsCertificate_ && pointsCertificate_(record, pdf, error)) {
            certificate = pdf;
            forRecord_.calibration.details.insert(QStringLiteral("certificate_file"),
                                                  QFileInfo(pdf).absoluteFilePath());
        } else {
            Note(QStringLiteral("the certificate was not written: %1: %2").arg(pdf, error));
            // A certificate that was not written fails the command, but the result is still
            // printed below.
            if (result == Exit::Done) result = Exit::Failure;
        }
    }
    PrintPoints(record, certificate);
    // Repair channels had their offset left unchanged; the note gives their spread against the
    // tolerance.
    for (std::size_t i = 0; i < record.channels.size(); ++i)
        if (record.channels[i].adjustment.action == calib::Action::Repair)
            Note(QStringLiteral("CH%1: repair: its errors spread over the points by %2 °C, more than the tolerance "
                                "of ±%3 °C (gain or linearity); its offset was left as it was")
                     .arg(i + 1)
                     .arg(calib::MeanDegrees(record.channels[i].adjustment.spreadTenths))
                     .arg(calib::Degrees(record.settings.toleranceTenths)));
    // Earlier failures (silence, exception reply, certificate) win over the verdict; otherwise a
    // record that did not pass gives ReadBackDiffers.
    if (result != Exit::Done) return result;
    return record.Passed() ? Exit::Done : Exit::ReadBackDiffers;
}

// In JSON, one object: the head, id, result, certificate number and hash, with every key of
// PointsJson added at the top level. Otherwise a table: a header, one row per point and chosen
// channel, one summary line per chosen channel, then the result.
void CalibrateCommand::PrintPoints(const calib::PointsRecord& r, const QString& certificate) {
    const QString result = r.Passed() ? QStringLiteral("pass") : QStringLiteral("fail");
    if (printer_.Mode() == Format::Json) {
        Fields fields = Head(static_cast<std::uint8_t>(r.station), r.when.toMSecsSinceEpoch());
        fields.emplace_back(QStringLiteral("id"), r.moduleId);
        fields.emplace_back(QStringLiteral("result"), result);
        fields.emplace_back(QStringLiteral("certificate_number"), r.certificateNumber);
        fields.emplace_back(QStringLiteral("sha256"), r.sha256);
        const QJsonObject points = calib::PointsJson(r);
        for (auto it = points.begin(); it != points.end(); ++it) fields.emplace_back(it.key(), it.value());
        if (!certificate.isEmpty()) fields.emplace_back(QStringLiteral("certificate"), certificate);
        printer_.Write(fields);
        return;
    }
    printer_.Line(
        QStringLiteral("module ID %1, station %2, %3, %4, %5; decision rule %6, tolerance ±%7 °C")
            .arg(r.moduleId)
            .arg(r.station)
            .arg(r.port)
            .arg(r.baud)
            .arg(r.lineSettings, calib::RuleName(r.settings.budget.rule), calib::Degrees(r.settings.toleranceTenths)));
    printer_.Line(
        QStringLiteral("point  channel  reference  as found  error  U(k=2)  verdict  as left  error  U(k=2)  "
                       "verdict  drift"));
    const auto verdict = [](bool ok) { return ok ? QStringLiteral("pass") : QStringLiteral("fail"); };
    // The as-left columns show dashes at points where as left was not taken. Drift shows its value
    // when present, a dash when an earlier calibration exists but gives none here, and "no earlier
    // calibration" otherwise.
    for (const calib::Point& p : r.points) {
        for (std::size_t i = 0; i < p.channels.size(); ++i) {
            if (!r.channels[i].chosen) continue;
            const calib::PointChannel& c = p.channels[i];
            const QString dash = QStringLiteral("-");
            printer_.Line(QStringLiteral("%1  CH%2  %3  %4  %5  %6  %7  %8  %9  %10  %11  %12")
                              .arg(calib::Degrees(p.nominalTenths))
                              .arg(i + 1)
                              .arg(c.asFound.referenceTenths ? calib::Degrees(*c.asFound.referenceTenths) : dash,
                                   Hundredths(c.asFound.meanTenths), Hundredths(c.asFound.ErrorTenths()),
                                   Uncertainty(c.foundBudget.expandedC), verdict(c.foundConforms),
                                   p.asLeftTaken ? Hundredths(c.asLeft.meanTenths) : dash,
                                   p.asLeftTaken ? Hundredths(c.asLeft.ErrorTenths()) : dash)
                              .arg(p.asLeftTaken ? Uncertainty(c.leftBudget.expandedC) : dash,
                                   p.asLeftTaken ? verdict(c.leftConforms) : dash,
                                   c.driftTenths ? Hundredths(c.driftTenths)
                                                 : (r.earlier ? dash : QStringLiteral("no earlier calibration"))));
        }
    }
    // Per chosen channel, the action, the offset before and after (a dash when nothing was
    // written), and its outcome.
    for (std::size_t i = 0; i < r.channels.size(); ++i) {
        const calib::ChannelSummary& c = r.channels[i];
        if (!c.chosen) continue;
        printer_.Line(QStringLiteral("CH%1: %2, offset %3 -> %4, %5")
                          .arg(i + 1)
                          .arg(calib::ActionName(c.adjustment.action), calib::Degrees(c.adjustment.currentOffsetTenths),
                               c.offsetAfterTenths ? calib::Degrees(*c.offsetAfterTenths) : QStringLiteral("-"),
                               c.outcome == calib::Outcome::Pass ? QStringLiteral("pass") : QStringLiteral("fail")));
    }
    printer_.Line(
        QStringLiteral("result %1, certificate number %2, SHA-256 %3").arg(result, r.certificateNumber, r.sha256));
    if (!certificate.isEmpty()) printer_.Line(QStringLiteral("certificate %1").arg(certificate));
}

}  // namespace ctl
