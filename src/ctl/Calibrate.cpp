// kv27-ctl calibrate: the console's calibration procedure (calib::Calibration
// on the line's lease, its settings, its rules) driven from the command line.
// Part of Program: the same line, printer and exit statuses.

#include "Calibrate.h"

#include "calib/Calibration.h"
#include "calib/CertificateCsv.h"
#include "calib/Proposal.h"
#include "calib/Record.h"
#include "calib/Settling.h"
#include "calib/Stored.h"
#include "line/Line.h"
#include "platform/SettingsStore.h"
#include "protocol/RegisterMap.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cmath>

namespace ctl {
namespace {

using Phase = calib::Calibration::Phase;

// Requests in a row without a word from the module: it has gone quiet. The
// window waits on; a script is told (five polls, five seconds by default).
constexpr int kSilentRequests = 5;

const QString kApp = QString::fromLatin1(Context::kConsoleApp);

QJsonValue Tenths(const std::optional<std::int16_t>& t) { return t ? QJsonValue(*t / 10.0) : QJsonValue(); }
// A mean to the hundredth, as the certificate shows it.
QJsonValue Mean(const std::optional<double>& t) { return t ? QJsonValue(std::round(*t * 10) / 100.0) : QJsonValue(); }
QString Cell(const std::optional<double>& t) { return t ? calib::MeanDegrees(*t) : QStringLiteral("-"); }
QString Cell(const std::optional<std::int16_t>& t) { return t ? calib::Degrees(*t) : QStringLiteral("-"); }

// The result words of the certificate's CSV, and two for a refused run.
QString Word(const calib::ChannelRecord& c, bool refused) {
    if (!c.referenceTenths) return QStringLiteral("left out");
    if (refused)
        return c.verdict == calib::Verdict::OutOfRange ? QStringLiteral("refused") : QStringLiteral("not written");
    return c.outcome == calib::Outcome::Pass ? QStringLiteral("pass") : QStringLiteral("fail");
}

// The channels' state while a phase waits for them to settle.
QString ProgressLine(const calib::Calibration& procedure) {
    QStringList channels;
    for (int i = 0; i < kv27::kChannelCount; ++i) {
        if (!procedure.Chosen(i)) continue;
        const calib::StabilityState s = procedure.Channel(i);
        const QString value = s.meanTenths   ? calib::MeanDegrees(*s.meanTenths)
                              : s.lastTenths ? calib::Degrees(*s.lastTenths)
                                             : QStringLiteral("-");
        // Waiting, the spread against its limit says how far it is.
        const QString spread = calib::SpreadAgainstLimit(s, procedure.Settings().stability);
        channels << QStringLiteral("CH%1 %2 %3")
                        .arg(i + 1)
                        .arg(value)
                        .arg(s.inError          ? QStringLiteral("error")
                             : s.stable         ? QStringLiteral("stable")
                             : spread.isEmpty() ? QStringLiteral("waiting")
                                                : QStringLiteral("waiting (spread %1)").arg(spread));
    }
    return QStringLiteral("%1: %2").arg(
        procedure.CurrentPhase() == Phase::AsFound ? QStringLiteral("as found") : QStringLiteral("as left"),
        channels.join(QStringLiteral(", ")));
}

// Why each chosen channel's proposal cannot be written, if any cannot.
QStringList RefusedProposals(const calib::Calibration& procedure) {
    QStringList why;
    const auto& proposals = procedure.Proposals();
    for (int i = 0; i < kv27::kChannelCount; ++i) {
        const calib::ChannelProposal& p = proposals[static_cast<std::size_t>(i)];
        if (procedure.Chosen(i) && p.verdict != calib::Verdict::Proposed)
            why << QStringLiteral("CH%1: the proposed offset of %2 °C is refused. %3")
                       .arg(i + 1)
                       .arg(calib::Degrees(p.proposedTenths))
                       .arg(calib::VerdictText(p.verdict));
    }
    return why;
}

}  // namespace

bool CalibrateCommand::CertificateWritable() {
    if (o_.certificate.empty()) return true;
    const QFileInfo pdf(QString::fromStdString(o_.certificate));
    const QFileInfo folder(pdf.absolutePath());
    QString why;
    if (!folder.isDir())
        why = QStringLiteral("no such folder: %1").arg(QDir::toNativeSeparators(folder.filePath()));
    else if (!folder.isWritable())
        why = QStringLiteral("no permission to write in %1").arg(QDir::toNativeSeparators(folder.filePath()));
    else if (pdf.isDir())
        why = QStringLiteral("is a folder");
    else if (pdf.exists() && !pdf.isWritable())
        why = QStringLiteral("no permission to write it");
    if (why.isEmpty()) return true;
    Note(QStringLiteral("--certificate %1: %2").arg(QString::fromStdString(o_.certificate), why));
    return false;
}

// How one calibration went, as its handlers see it.
struct CalibrationRun {
    QEventLoop loop;
    Exit code = Exit::Done;
    bool stopping = false;  // Stop() by the program: not a lost line
    bool refused = false;
    bool written = false;  // the write has gone out
    int silent = 0;        // requests since the module's last word
    // What keeps a channel waiting is said once per channel, as found and as left.
    std::array<std::array<bool, kv27::kChannelCount>, 2> stuckSaid{};
    // Ends the run with `result` unless it has ended already.
    void End(Exit result) {
        if (code == Exit::Done) code = result;
        loop.quit();
    }
};

calib::Attestation CalibrateCommand::Attestation() const {
    calib::Attestation attestation = calib::LoadAttestation(kApp);
    const auto given = [](const std::optional<std::string>& v, QString& field) {
        if (v) field = QString::fromStdString(*v).trimmed();
    };
    given(o_.technician, attestation.technician);
    given(o_.instrument, attestation.instrument);
    given(o_.instrumentCertificate, attestation.instrumentCertificate);
    given(o_.ambient, attestation.ambient);
    return attestation;
}

void CalibrateCommand::PrepareCalibration(calib::Calibration& procedure) {
    calib::CalibSettings settings = calib::LoadSettings(kApp);
    settings.pollMs = o_.intervalMs;
    procedure.SetSettings(settings);
    procedure.SetReferences(o_.references);
    procedure.SetPortName(PortName());
    procedure.SetAttestation(Attestation());
}

void CalibrateCommand::FollowCalibration(calib::Calibration& procedure, CalibrationRun& run, std::uint8_t station) {
    connect(&procedure, &calib::Calibration::Sent, &run.loop, [this, &run, station](const Bytes& frame) {
        if (frame.size() > 1 && frame[1] == kv27::kFnWriteMultiple) run.written = true;
        if (++run.silent >= kSilentRequests && run.code == Exit::Done)
            run.End(Say(Reply{Exit::NoAnswer, {}, 0, 0, 0}, station));
    });
    connect(&procedure, &calib::Calibration::Heard, &run.loop, [this, &run, station](const Bytes& reply) {
        run.silent = 0;
        if (reply.size() > 2 && (reply[1] & kv27::kExceptionFlag) && run.code == Exit::Done)
            run.End(Say(Reply{Exit::ExceptionReply, reply, reply[2], 0, 0}, station));
    });
    connect(&procedure, &calib::Calibration::Problem, &run.loop, [this, &run, &procedure](const QString& text) {
        // A lost line is said below, with what it means for the offsets.
        if (run.code == Exit::Done && procedure.CurrentPhase() != Phase::Idle) Note(text);
    });
    connect(&procedure, &calib::Calibration::Polled, &run.loop, [this, &run, &procedure] {
        const Phase phase = procedure.CurrentPhase();
        if (phase != Phase::AsFound && phase != Phase::AsLeft) return;
        Status(ProgressLine(procedure));
        // Once per channel and phase, what keeps it from settling, and where
        // this tool takes the limit from.
        const calib::StabilitySettings& stability = procedure.Settings().stability;
        for (int i = 0; i < kv27::kChannelCount; ++i) {
            const calib::StabilityState s = procedure.Channel(i);
            bool& said = run.stuckSaid[phase == Phase::AsLeft][static_cast<std::size_t>(i)];
            if (!procedure.Chosen(i) || said || !calib::Stuck(s, stability)) continue;
            said = true;
            QString where;
            if (s.worstSpreadTenths && *s.worstSpreadTenths > stability.spreadTenths)
                where = QStringLiteral(" (SpreadTenths=%1 under [Calibration] in %2)")
                            .arg(*s.worstSpreadTenths)
                            .arg(platform::SettingsStore::FilePath(kApp));
            Note(calib::StuckText(i, s, stability) + where);
        }
        // As the user presses 计算 once every chosen channel is stable; after
        // the procedure has finished with this poll.
        if (phase == Phase::AsFound && procedure.CanCompute())
            QTimer::singleShot(0, &run.loop, [&procedure] {
                if (procedure.CanCompute()) procedure.Compute();
            });
    });
    connect(&procedure, &calib::Calibration::PhaseChanged, &run.loop, [this, &run, &procedure](Phase phase) {
        switch (phase) {
            case Phase::Computed: {
                // A channel the module cannot trim leaves the whole module as
                // found: a certificate would claim only part of it.
                const QStringList why = RefusedProposals(procedure);
                if (!why.isEmpty()) {
                    for (const QString& line : why) Note(line);
                    run.refused = true;
                    run.End(Exit::Failure);
                    return;
                }
                QTimer::singleShot(0, &run.loop, [&run, &procedure] {
                    if (!procedure.Write() && run.code == Exit::Done) run.End(Exit::Failure);
                });
                return;
            }
            case Phase::Done: run.loop.quit(); return;
            case Phase::Idle:
                if (!run.stopping)
                    run.End(Fail(Exit::LineLost,
                                 QStringLiteral("the line was lost: %1 went away%2")
                                     .arg(device_, run.written ? QStringLiteral(" after the offsets were written; as "
                                                                                "left not recorded")
                                                               : QStringLiteral("; nothing written"))));
                return;
            default: return;
        }
    });
}

Exit CalibrateCommand::Calibrate() {
    if (!o_.points.empty()) return CalibratePoints();
    const auto station = static_cast<std::uint8_t>(o_.station);
    Exit code = Exit::Done;
    // The module first, through the link: a station that does not answer,
    // refuses or garbles is said as every command says it, before the lease.
    if (!AskValue(kv27::ReadId(station), station, code)) return code;

    calib::Calibration procedure(*line_);
    PrepareCalibration(procedure);
    CalibrationRun run;
    FollowCalibration(procedure, run, station);
    QString why;
    if (!procedure.Start(station, why)) return Fail(Exit::Failure, why);
    waiting_ = &run.loop;
    if (!interrupted_) run.loop.exec();
    waiting_ = nullptr;
    if (std::exchange(statusOpen_, false)) std::fputc('\n', err_);

    // Interrupted while the write is on the line: its answer and the
    // read-back say what the module now holds.
    if (interrupted_ && procedure.CurrentPhase() == Phase::Writing) {
        QEventLoop rest;
        connect(&procedure, &calib::Calibration::PhaseChanged, &rest, &QEventLoop::quit);
        rest.exec();
    }
    const bool finished = procedure.CurrentPhase() == Phase::Done;
    run.stopping = true;
    procedure.Stop();
    const Exit end = CalibrationEnd(procedure, run, finished);
    KeepCalibration(procedure, run.refused);  // records: what the run found and left
    return end;
}

Exit CalibrateCommand::CalibrationEnd(const calib::Calibration& procedure, const CalibrationRun& run, bool finished) {
    const calib::CalibrationRecord& record = procedure.Record();
    if (run.code != Exit::Done && !run.refused) return run.code;
    if (interrupted_ && !finished) {
        if (!run.written) return Fail(Exit::Failure, QStringLiteral("interrupted: nothing written"));
        QStringList now;
        for (const auto& c : record.channels) now << Cell(c.offsetAfterTenths);
        return Fail(Exit::Failure,
                    QStringLiteral("interrupted after the write: the offsets read back %1; as left not recorded")
                        .arg(now.join(QLatin1Char(','))));
    }
    if (run.refused) {
        PrintCalibration(procedure, true, {});
        return run.code;
    }
    QString certificate;
    if (!o_.certificate.empty()) {
        if (!WriteCertificate(record)) {
            PrintCalibration(procedure, false, {});
            return Exit::Failure;
        }
        certificate = QString::fromStdString(o_.certificate);
    }
    PrintCalibration(procedure, false, certificate);
    return record.Passed() ? Exit::Done : Exit::ReadBackDiffers;
}

bool CalibrateCommand::WriteCertificate(const calib::CalibrationRecord& record) {
    const QString pdf = QString::fromStdString(o_.certificate);
    QString error;
    if (!certificate_)
        error = QStringLiteral("no certificate writer");
    else if (certificate_(record, pdf, error) && calib::WriteCertificateCsv(record, calib::CsvPathBeside(pdf), error))
        return true;
    Note(QStringLiteral("the certificate was not written: %1: %2").arg(pdf, error));
    return false;
}

void CalibrateCommand::PrintCalibration(const calib::Calibration& procedure, bool refused, const QString& certificate) {
    const calib::CalibrationRecord& r = procedure.Record();
    const QString result = refused      ? QStringLiteral("refused")
                           : r.Passed() ? QStringLiteral("pass")
                                        : QStringLiteral("fail");
    const qint64 when = r.when.isValid() ? r.when.toMSecsSinceEpoch() : QDateTime::currentMSecsSinceEpoch();
    if (printer_.Mode() == Format::Json) {
        QJsonArray channels;
        for (std::size_t i = 0; i < r.channels.size(); ++i) {
            const calib::ChannelRecord& c = r.channels[i];
            const bool in = c.referenceTenths.has_value();
            const calib::ChannelProposal& p = procedure.Proposals()[i];
            channels.append(QJsonObject{
                {QStringLiteral("channel"), static_cast<int>(i + 1)},
                {QStringLiteral("reference"), Tenths(c.referenceTenths)},
                {QStringLiteral("as_found"), Mean(c.asFoundTenths)},
                {QStringLiteral("found_error"), Mean(c.asFoundErrorTenths)},
                {QStringLiteral("offset_before"), in ? QJsonValue(c.offsetBeforeTenths / 10.0) : QJsonValue()},
                {QStringLiteral("proposed"), in ? QJsonValue(p.proposedTenths / 10.0) : QJsonValue()},
                {QStringLiteral("offset_after"), in ? Tenths(c.offsetAfterTenths) : QJsonValue()},
                {QStringLiteral("as_left"), Mean(c.asLeftTenths)},
                {QStringLiteral("left_error"), Mean(c.asLeftErrorTenths)},
                {QStringLiteral("result"), Word(c, refused)}});
        }
        Fields fields = Head(static_cast<std::uint8_t>(r.station), when);
        fields.emplace_back(QStringLiteral("id"), r.moduleId);
        fields.emplace_back(QStringLiteral("result"), result);
        fields.emplace_back(QStringLiteral("window_s"), r.windowMs / 1000);
        fields.emplace_back(QStringLiteral("spread"), r.spreadTenths / 10.0);
        fields.emplace_back(QStringLiteral("tolerance"), r.toleranceTenths / 10.0);
        fields.emplace_back(QStringLiteral("channels"), channels);
        if (!certificate.isEmpty()) {
            fields.emplace_back(QStringLiteral("certificate"), certificate);
            fields.emplace_back(QStringLiteral("csv"), calib::CsvPathBeside(certificate));
        }
        printer_.Write(fields);
        return;
    }
    // The certificate's table, one channel a line.
    const QStringList heads = {
        QStringLiteral("channel"),    QStringLiteral("reference"),     QStringLiteral("as found"),
        QStringLiteral("difference"), QStringLiteral("offset before"), QStringLiteral("offset after"),
        QStringLiteral("as left"),    QStringLiteral("difference"),    QStringLiteral("result")};
    std::vector<QStringList> rows;
    for (std::size_t i = 0; i < r.channels.size(); ++i) {
        const calib::ChannelRecord& c = r.channels[i];
        const bool in = c.referenceTenths.has_value();
        const QString dash = QStringLiteral("-");
        rows.push_back({QStringLiteral("CH%1").arg(i + 1), Cell(c.referenceTenths), in ? Cell(c.asFoundTenths) : dash,
                        in ? Cell(c.asFoundErrorTenths) : dash, in ? calib::Degrees(c.offsetBeforeTenths) : dash,
                        in ? Cell(c.offsetAfterTenths) : dash, in ? Cell(c.asLeftTenths) : dash,
                        in ? Cell(c.asLeftErrorTenths) : dash, Word(c, refused)});
    }
    std::vector<qsizetype> widths;
    for (const QString& h : heads) widths.push_back(h.size());
    for (const QStringList& row : rows)
        for (qsizetype k = 0; k < row.size(); ++k)
            widths[static_cast<std::size_t>(k)] = std::max(widths[static_cast<std::size_t>(k)], row[k].size());
    const auto line = [&](const QStringList& cells) {
        QString text;
        for (qsizetype k = 0; k < cells.size(); ++k)
            text += k + 1 == cells.size() ? cells[k] : cells[k].leftJustified(widths[static_cast<std::size_t>(k)] + 2);
        printer_.Line(text);
    };
    printer_.Line(QStringLiteral("module ID %1, station %2, %3, %4, %5")
                      .arg(r.moduleId)
                      .arg(r.station)
                      .arg(r.port)
                      .arg(r.baud)
                      .arg(r.lineSettings));
    line(heads);
    for (const QStringList& row : rows) line(row);
    printer_.Line(QStringLiteral("result %1 (tolerance ±%2 °C; stable over %3 s within %4 °C)")
                      .arg(result, calib::Degrees(r.toleranceTenths))
                      .arg(r.windowMs / 1000)
                      .arg(calib::Degrees(r.spreadTenths)));
    if (!certificate.isEmpty())
        printer_.Line(QStringLiteral("certificate %1, %2").arg(certificate, calib::CsvPathBeside(certificate)));
}

}  // namespace ctl
