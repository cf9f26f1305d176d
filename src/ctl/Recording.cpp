// kv27-ctl's records: every command that writes to a module or certifies it
// leaves one (commission one per module), built around the command from
// what it found and wrote. Part of Program.

#include "Context.h"

#include "Values.h"
#include "calib/Calibration.h"
#include "calib/CertificateCsv.h"
#include "calib/Record.h"
#include "calib/RecordJson.h"
#include "profile/Profile.h"
#include "protocol/RegisterMap.h"
#include "records/Journal.h"
#include "records/PlantUrl.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QSocketNotifier>

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace ctl {
namespace {

const QString kApp = QString::fromLatin1(Context::kConsoleApp);

QJsonValue Field(const Fields& fields, const QString& name) {
    for (const auto& [key, value] : fields)
        if (key == name) return value;
    return QJsonValue(QJsonValue::Undefined);
}

// The fields a command wrote that are the module's values, not the line's
// bookkeeping.
const QStringList kNotValues = {QStringLiteral("time"),    QStringLiteral("station"),     QStringLiteral("id"),
                                QStringLiteral("before"),  QStringLiteral("read_back"),   QStringLiteral("note"),
                                QStringLiteral("applied"), QStringLiteral("differences"), QStringLiteral("done"),
                                QStringLiteral("result")};

// A line's settings named as the records name them.
QString LineKey(const QString& setting) {
    return setting == QLatin1String("address") ? QStringLiteral("station") : setting;
}

}  // namespace

bool Context::OpenRecords(Exit& code) {
    records::Journal::Config config = records::Journal::FromSettings(kApp);
    if (!o_.records.empty()) config.database = QString::fromStdString(o_.records);
    QString why;
    // A URL that will never do is the command line's or the settings' fault.
    if (!config.database.isEmpty() && !records::PlantUrl::Parse(config.database, why)) {
        code = Fail(Exit::Usage, QStringLiteral("records: %1").arg(why));
        return false;
    }
    journal_ = std::make_unique<records::Journal>();
    journal_->SetSay([this](const QString& text) { Note(QStringLiteral("records: %1").arg(text)); });
    if (!journal_->Open(config, why)) {
        journal_.reset();
        code = Fail(Exit::Failure,
                    QStringLiteral("records: %1; nothing is written to a module without its record").arg(why));
        return false;
    }
    printer_.SetTap([this](const Fields& fields) {
        printed_.push_back(fields);
        if (o_.command == Command::Commission) RecordRow(fields);
    });
    // What an earlier run left waiting goes first.
    journal_->Sync();
    notes_.clear();
    return true;
}

void Context::CloseRecords() {
    if (journal_) journal_->Sync();
}

QJsonObject Context::LineNow(int station) const {
    return {{QStringLiteral("station"), station},
            {QStringLiteral("baud"), static_cast<double>(o_.baud)},
            {QStringLiteral("parity"), ParityName(static_cast<std::uint16_t>(o_.parity))},
            {QStringLiteral("stop_bits"), StopBitsName(o_.stopBits ? kv27::kStopBits2Position : 0)}};
}

bool Context::Keep(const records::Record& record) {
    QString why;
    if (journal_->Add(record, why)) return true;
    recordFailed_ = true;
    Note(QStringLiteral("records: %1; the module's record was not kept").arg(why));
    return false;
}

Exit Context::Recorded(records::Kind kind, Exit (Context::*action)()) {
    using records::Kind;
    records::Record r = records::NewRecord(kind, QString::fromStdString(o_.operatorName));
    r.serial = QString::fromStdString(o_.serial);
    r.station = o_.station;
    r.lineBefore = LineNow(o_.station);
    const auto station = static_cast<std::uint8_t>(o_.station);
    Exit code = Exit::Done;
    // Which module, and what a profile will change: asked before anything
    // is written, and a module that does not answer is said as always.
    if (kind == Kind::Set || kind == Kind::Apply) {
        const auto id = AskValue(kv27::ReadId(station), station, code);
        if (!id) return code;
        r.moduleId = *id;
    }
    if (kind == Kind::Apply) {
        const auto before = AskProfile(station, code);
        if (!before) return code;
        for (const auto& [name, value] : ProfileFields(*before)) r.valuesBefore.insert(name, value);
    }
    printed_.clear();
    notes_.clear();
    code = (this->*action)();

    r.lineAfter = r.lineBefore;
    const Fields shown = printed_.empty() ? Fields() : printed_.front();
    if (const QJsonValue id = Field(shown, QStringLiteral("id")); id.isDouble()) r.moduleId = id.toInt();
    for (const auto& [name, value] : shown) {
        if (kNotValues.contains(name)) continue;
        // set: the value read back where there is one; apply: all it read back.
        const QJsonValue back = Field(shown, QStringLiteral("read_back"));
        r.valuesAfter.insert(name, back.isUndefined() ? value : back);
        if (kind == Kind::Set) r.valuesBefore.insert(name, Field(shown, QStringLiteral("before")));
        if (r.lineAfter.contains(LineKey(name))) r.lineAfter.insert(LineKey(name), r.valuesAfter.value(name));
    }
    if (kind == Kind::Calibration) {
        r.details = calibration_;
        r.moduleId = calibration_.value(QStringLiteral("id")).toInt();
        r.details.remove(QStringLiteral("id"));
        const QJsonArray channels = calibration_.value(QStringLiteral("channels")).toArray();
        QJsonArray before, after;
        for (const QJsonValue& c : channels) {
            before.append(c.toObject().value(QStringLiteral("offset_before")));
            after.append(c.toObject().value(QStringLiteral("offset_after")));
        }
        r.valuesBefore.insert(QStringLiteral("offsets"), before);
        r.valuesAfter.insert(QStringLiteral("offsets"), after);
    }
    if (code == Exit::Done) {
        r.outcome = records::Outcome::Ok;
    } else {
        r.outcome =
            kind == Kind::Calibration && calibrationRefused_ ? records::Outcome::Refused : records::Outcome::Failed;
        r.detail = notes_.isEmpty() ? QStringLiteral("exit status %1").arg(static_cast<int>(code))
                                    : notes_.join(QStringLiteral("; "));
    }
    if (!Keep(r) && code == Exit::Done) return Exit::Failure;
    return code;
}

void Context::RecordRow(const Fields& row) {
    const QJsonValue result = Field(row, QStringLiteral("result"));
    if (!result.isString()) return;  // the summary
    records::Record r = records::NewRecord(records::Kind::Commission, QString::fromStdString(o_.operatorName));
    r.serial = o_.askSerial ? moduleSerial_ : QString::fromStdString(o_.serial);
    moduleSerial_.clear();
    r.station = Field(row, QStringLiteral("station")).toInt();
    if (const QJsonValue id = Field(row, QStringLiteral("id")); id.isDouble()) r.moduleId = id.toInt();
    const QStringList settings = {QStringLiteral("address"), QStringLiteral("baud"), QStringLiteral("parity"),
                                  QStringLiteral("stop_bits")};
    for (const QString& s : settings) {
        const QJsonValue before = Field(row, s + QStringLiteral("_before"));
        const QJsonValue after = Field(row, s);
        if (!before.isUndefined()) r.lineBefore.insert(LineKey(s), before);
        if (!after.isUndefined()) r.lineAfter.insert(LineKey(s), after);
    }
    r.valuesBefore = r.lineBefore;
    r.valuesAfter = r.lineAfter;
    if (const QJsonValue offsets = Field(row, QStringLiteral("offsets")); offsets.isArray())
        r.valuesAfter.insert(QStringLiteral("offsets"), offsets);
    const QString text = result.toString();
    const qsizetype colon = text.indexOf(QStringLiteral(": "));
    const QString word = colon < 0 ? text : text.left(colon);
    r.outcome = word == QLatin1String("ok")        ? records::Outcome::Ok
                : word == QLatin1String("refused") ? records::Outcome::Refused
                                                   : records::Outcome::Failed;
    r.detail = colon < 0 ? QString() : text.mid(colon + 2);
    // Stopped by the line (no answer, a refusal): what was said is the detail.
    if (word == QLatin1String("error") && !notes_.isEmpty()) r.detail = notes_.join(QStringLiteral("; "));
    notes_.clear();
    Keep(r);
}

bool Context::TakeSerial(std::uint8_t station) {
    notes_.clear();
    if (!o_.askSerial) return true;
    EndProgress();
    for (;;) {
        std::fprintf(err_,
                     "commission: the serial number of the module at station %d (scan it, or type it and "
                     "press Enter): ",
                     station);
        std::fflush(err_);
        const auto line = ReadInputLine();
        std::fputc('\n', err_);
        if (!line) return false;
        moduleSerial_ = line->trimmed();
        notes_.clear();
        if (!moduleSerial_.isEmpty() || !o_.requireSerial) return true;
        Note(QStringLiteral("a serial number is required (--require-serial)"));
    }
}

std::optional<QString> Context::ReadInputLine() {
    QByteArray line;
    while (!interrupted_) {
        // Waits in the event loop, so that Ctrl+C ends the wait.
        pollfd ready{STDIN_FILENO, POLLIN, 0};
        if (::poll(&ready, 1, 0) == 0) {
            QEventLoop loop;
            QSocketNotifier notifier(STDIN_FILENO, QSocketNotifier::Read);
            connect(&notifier, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
            waiting_ = &loop;
            loop.exec();
            waiting_ = nullptr;
            continue;
        }
        char c = 0;
        const auto n = ::read(STDIN_FILENO, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return line.isEmpty() ? std::nullopt : std::optional<QString>(QString::fromUtf8(line));
        if (c == '\n') return QString::fromUtf8(line);
        line += c;
    }
    return std::nullopt;
}

void Context::KeepCalibration(const calib::Calibration& procedure, bool refused) {
    const calib::CalibrationRecord& record = procedure.Record();
    calibrationRefused_ = refused;
    calibration_ = {{QStringLiteral("id"), record.moduleId}, {QStringLiteral("channels"), calib::ChannelsJson(record)}};
    const QString pdf = QString::fromStdString(o_.certificate);
    if (!pdf.isEmpty() && QFileInfo::exists(pdf)) {
        calibration_.insert(QStringLiteral("certificate"), calib::CertificateBaseName(record));
        calibration_.insert(QStringLiteral("certificate_file"), QFileInfo(pdf).absoluteFilePath());
    }
}

}  // namespace ctl
