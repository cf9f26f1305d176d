// kv27-ctl calibrate: the console's calibration (calib::Calibration on the
// line's lease, its settings, its rules) driven from the command line.
// --reference is one point at the current temperature, its references given
// once; --points visits several, each visit's references read from standard
// input so that a script or a here-document drives it. Part of CalibrateCommand: the
// same line, printer, records and exit statuses.

#include "Calibrate.h"

#include "calib/Calibration.h"
#include "calib/CertificateCsv.h"
#include "calib/PointsJson.h"
#include "calib/Result.h"
#include "calib/Settling.h"
#include "calib/Stored.h"
#include "line/Line.h"
#include "platform/SettingsStore.h"
#include "protocol/Reference.h"
#include "protocol/RegisterMap.h"
#include "records/Journal.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QStringList>
#include <QTimer>

#include <array>

namespace ctl {
namespace {

using Phase = calib::Calibration::Phase;

// Requests in a row without a word from the module: it has gone quiet. The
// window waits on; a script is told (five polls, five seconds by default).
constexpr int kSilentRequests = 5;

const QString kApp = QString::fromLatin1(Context::kConsoleApp);

// "as found", or with points "as found at 50.0 °C".
QString VisitText(const calib::Calibration& p, bool atPoints) {
    const QString when = p.VisitAsLeft() ? QStringLiteral("as left") : QStringLiteral("as found");
    return atPoints ? QStringLiteral("%1 at %2 °C").arg(when, calib::Degrees(p.VisitPoint())) : when;
}

// The channels' state while a visit waits for them to settle.
QString ProgressLine(const calib::Calibration& procedure, bool atPoints) {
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
    return QStringLiteral("%1: %2").arg(VisitText(procedure, atPoints), channels.join(QStringLiteral(", ")));
}

// Why each chosen channel's adjustment cannot be written, if any cannot.
QStringList RefusedChannels(const calib::CalibrationRecord& record) {
    QStringList why;
    for (std::size_t i = 0; i < record.channels.size(); ++i) {
        const calib::Adjustment& a = record.channels[i].adjustment;
        if (record.channels[i].chosen && a.action != calib::Action::Adjust && a.action != calib::Action::NoAdjustment)
            why << QStringLiteral("CH%1: the proposed offset of %2 °C is refused. %3")
                       .arg(i + 1)
                       .arg(calib::Degrees(a.proposedTenths))
                       .arg(calib::ActionText(a.action));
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
    QString stoppedWhy;    // the procedure stopped itself before writing, and why
    // What keeps a channel waiting is said once per channel and visit.
    std::array<bool, kv27::kChannelCount> stuckSaid{};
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
    return std::nullopt;
}

void CalibrateCommand::PrepareCalibration(calib::Calibration& procedure) {
    calib::CalibSettings settings = calib::LoadSettings(kApp);
    settings.pollMs = o_.intervalMs;
    calib::PointSettings points = calib::LoadPointSettings(settings, kApp);
    points.asLeftEveryPoint = o_.asLeftEveryPoint;
    procedure.SetSettings(settings, points);
    // At the current temperature the tool looks at the adjustment before it
    // writes: a channel it cannot trim leaves the whole module as found.
    procedure.SetSteering({false, o_.points.empty()});
    procedure.SetPortName(PortName());
    procedure.SetSerial(QString::fromStdString(o_.serial));
    procedure.SetAttestation(Attestation());
    procedure.SetEarlier(EarlierCalibration());
}

bool CalibrateCommand::AskReferences(calib::Calibration& procedure) {
    for (;;) {
        EndProgress();
        const QByteArray prompt = QStringLiteral("point %1/%2: %3: set the bath, then type the references T1,T2,T3,T4")
                                      .arg(procedure.Visit())
                                      .arg(procedure.Visits())
                                      .arg(VisitText(procedure, true))
                                      .toUtf8();
        std::fprintf(err_, "%s\n", prompt.constData());
        std::fflush(err_);
        const auto line = ReadInputLine();
        if (!line) return false;
        std::array<std::optional<std::int16_t>, 4> references{};
        if (kv27::ReadReferences(line->trimmed().toStdString(), references)) {
            procedure.SetReferences(references);
            return true;
        }
        Note(QStringLiteral("not four references: '%1'; type them as T1,T2,T3,T4 in degrees with at most one "
                            "decimal, an empty field leaving that channel out (,25.3,,)")
                 .arg(line->trimmed()));
    }
}

void CalibrateCommand::SayStuck(calib::Calibration& procedure, CalibrationRun& run) {
    // Once per channel and visit, what keeps it from settling, and where
    // this tool takes the limit from.
    const calib::StabilitySettings& stability = procedure.Settings().stability;
    for (int i = 0; i < kv27::kChannelCount; ++i) {
        const calib::StabilityState s = procedure.Channel(i);
        bool& said = run.stuckSaid[static_cast<std::size_t>(i)];
        if (!procedure.Chosen(i) || said || !calib::Stuck(s, stability)) continue;
        said = true;
        QString where;
        if (s.worstSpreadTenths && *s.worstSpreadTenths > stability.spreadTenths)
            where = QStringLiteral(" (SpreadTenths=%1 under [Calibration] in %2)")
                        .arg(*s.worstSpreadTenths)
                        .arg(platform::SettingsStore::FilePath(kApp));
        Note(calib::StuckText(i, s, stability) + where);
    }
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
        if (run.code != Exit::Done || procedure.CurrentPhase() == Phase::Idle) return;
        Note(text);
        if (procedure.CurrentPhase() == Phase::Writing && !run.written) run.stoppedWhy = text;
    });
    connect(&procedure, &calib::Calibration::Polled, &run.loop, [this, &run, &procedure] {
        Status(ProgressLine(procedure, !o_.points.empty()));
        SayStuck(procedure, run);
    });
    connect(&procedure, &calib::Calibration::Asking, &run.loop, [this, &run, &procedure] {
        run.stuckSaid = {};
        // Not inside the procedure's report: the prompt waits in an event loop of its own.
        QTimer::singleShot(0, &run.loop, [this, &run, &procedure] {
            if (procedure.CurrentPhase() != Phase::Asking || run.code != Exit::Done) return;
            if (o_.points.empty()) {
                procedure.SetReferences(o_.references);
            } else if (!AskReferences(procedure)) {
                run.End(Fail(Exit::Failure, interrupted_ ? QStringLiteral("interrupted")
                                                         : QStringLiteral("standard input ended before the "
                                                                          "references of every point")));
            }
        });
    });
    connect(&procedure, &calib::Calibration::PhaseChanged, &run.loop,
            [this, &run, &procedure](Phase phase) { OnCalibrationPhase(procedure, run, static_cast<int>(phase)); });
}

void CalibrateCommand::OnCalibrationPhase(calib::Calibration& procedure, CalibrationRun& run, int phase) {
    switch (static_cast<Phase>(phase)) {
        case Phase::Computed: {
            if (!o_.points.empty()) return;  // written at once
            const QStringList why = RefusedChannels(procedure.Record());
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
            if (run.stopping) return;
            if (!run.stoppedWhy.isEmpty())
                run.End(Fail(Exit::LineLost, QStringLiteral("the calibration stopped: %1").arg(run.stoppedWhy)));
            else
                run.End(Fail(Exit::LineLost,
                             QStringLiteral("the line was lost: %1 went away%2")
                                 .arg(device_, run.written ? QStringLiteral(" after the offsets were written; as "
                                                                            "left not recorded")
                                                           : QStringLiteral("; nothing written"))));
            return;
        default: return;
    }
}

Exit CalibrateCommand::Calibrate() {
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
    if (!procedure.Start(station, o_.points, why)) return Fail(Exit::Failure, why);
    waiting_ = &run.loop;
    if (!interrupted_) run.loop.exec();
    waiting_ = nullptr;
    EndProgress();

    // Interrupted while the write is on the line: its answer and the
    // read-back say what the module now holds.
    if (interrupted_ && procedure.CurrentPhase() == Phase::Writing) {
        QEventLoop rest;
        connect(&procedure, &calib::Calibration::PhaseChanged, &rest, &QEventLoop::quit);
        rest.exec();
    }
    calib::Result result;
    result.finished = procedure.CurrentPhase() == Phase::Done;
    result.refused = run.refused;
    result.record = procedure.Record();
    run.stopping = true;
    procedure.Stop();
    const Exit end = CalibrationEnd(result, run);
    KeepCalibration(result);  // records: what the run found and left
    return end;
}

Exit CalibrateCommand::CalibrationEnd(calib::Result& result, const CalibrationRun& run) {
    const calib::CalibrationRecord& record = result.record;
    const bool single = o_.points.empty();
    if (run.refused) {
        PrintCalibration(record, true, {});
        return run.code;
    }
    if (run.code != Exit::Done) {
        if (run.written && !result.finished && run.code != Exit::LineLost)
            Note(QStringLiteral("stopped after the offsets were written; as left not recorded"));
        return run.code;
    }
    if (!result.finished) {
        if (!run.written) return Fail(Exit::Failure, QStringLiteral("interrupted: nothing written"));
        QStringList now;
        for (const auto& c : record.channels)
            now << (c.offsetAfterTenths ? calib::Degrees(*c.offsetAfterTenths) : QStringLiteral("-"));
        return Fail(Exit::Failure,
                    QStringLiteral("interrupted after the write: the offsets read back %1; as left not recorded")
                        .arg(now.join(QLatin1Char(','))));
    }
    const bool written = o_.certificate.empty() || WriteCertificate(record);
    if (written && !o_.certificate.empty())
        result.certificateFile = QFileInfo(QString::fromStdString(o_.certificate)).absoluteFilePath();
    const QString certificate = written ? QString::fromStdString(o_.certificate) : QString();
    if (single)
        PrintCalibration(record, false, certificate);
    else
        PrintPoints(record, certificate);
    for (std::size_t i = 0; i < record.channels.size(); ++i)
        if (record.channels[i].adjustment.action == calib::Action::Repair)
            Note(QStringLiteral("CH%1: repair: its errors spread over the points by %2 °C, more than the tolerance "
                                "of ±%3 °C (gain or linearity); its offset was left as it was")
                     .arg(i + 1)
                     .arg(calib::MeanDegrees(record.channels[i].adjustment.spreadTenths))
                     .arg(calib::Degrees(record.settings.toleranceTenths)));
    if (!written) return Exit::Failure;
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

}  // namespace ctl
