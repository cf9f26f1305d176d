// kv27-ctl's records: every command that writes to a module or certifies it
// leaves one (commission one per module), made by the records' builder from
// what the command found, wrote and read back. Part of Program.

#include "Context.h"

#include "calib/ForRecords.h"
#include "protocol/RegisterMap.h"
#include "records/Journal.h"
#include "records/PlantUrl.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace ctl {
namespace {

// The same application name the port listing uses, so records settings come from the console's
// configuration.
const QString kApp = QString::fromLatin1(Context::kConsoleApp);

}  // namespace

// Settings come first and --records, when given, replaces their database. An empty database skips
// the URL check. A URL that does not parse ends as a usage exit with the parser's reason.
bool Context::RecordsConfig(records::Journal::Config& config, Exit& code) {
    config = records::Journal::FromSettings(kApp);
    if (!o_.records.empty()) config.database = QString::fromStdString(o_.records);
    QString why;
    // A URL that will never do is the command line's or the settings' fault.
    if (!config.database.isEmpty() && !records::PlantUrl::Parse(config.database, why)) {
        code = Fail(Exit::Usage, QStringLiteral("records: %1").arg(why));
        return false;
    }
    return true;
}

void Context::SayFrom(records::Journal& journal) {
    // Every message the journal gives goes out through Note, prefixed "records: ".
    journal.SetSay([this](const QString& text) { Note(QStringLiteral("records: %1").arg(text)); });
}

bool Context::OpenRecords(Exit& code) {
    records::Journal::Config config;
    if (!RecordsConfig(config, code)) return false;
    journal_ = std::make_unique<records::Journal>();
    SayFrom(*journal_);
    QString why;
    // On a failed open journal_ is reset, so the rest of the run finds no journal, and the command
    // fails before touching any module.
    if (!journal_->Open(config, why)) {
        journal_.reset();
        code = Fail(Exit::Failure,
                    QStringLiteral("records: %1; nothing is written to a module without its record").arg(why));
        return false;
    }
    // What an earlier run left waiting goes first.
    journal_->Sync();
    // Notes from opening and syncing are cleared, so they do not become part of a later record's
    // reason.
    notes_.clear();
    return true;
}

// Unlike OpenRecords, this works on the caller's journal, opens it for reading only, and neither
// syncs it nor clears notes.
bool Context::ReadRecords(records::Journal& journal, Exit& code) {
    records::Journal::Config config;
    if (!RecordsConfig(config, code)) return false;
    SayFrom(journal);
    QString why;
    if (!journal.OpenForReading(config, why)) {
        code = Fail(Exit::Failure, QStringLiteral("records: %1").arg(why));
        return false;
    }
    return true;
}

void Context::CloseRecords() {
    // Nothing happens when no journal was opened.
    if (journal_) journal_->Sync();
}

// The line as the options describe it, for the given station; the stop-bits flag picks between the
// module's two stop-bit positions.
profile::Profile Context::LineNow(int station) const {
    profile::Profile line;
    line.station = static_cast<std::uint8_t>(station);
    line.baud = o_.baud;
    line.parity = static_cast<std::uint8_t>(o_.parity);
    line.stopBits = o_.stopBits ? kv27::kStopBits2Position : kv27::kStopBits1Position;
    return line;
}

// Only the setting named is filled, from the value's low byte, so 258 is position 2. A baud
// position past the end of kBaudRates leaves baud unset, and any other SetWhat gives an empty
// profile.
profile::Profile Context::SettingProfile(SetWhat what, std::uint16_t value) {
    profile::Profile p;
    const auto position = static_cast<std::uint8_t>(value);
    switch (what) {
        case SetWhat::Address: p.station = position; break;
        case SetWhat::Baud:
            if (position < kv27::kBaudRates.size()) p.baud = kv27::kBaudRates[position];
            break;
        case SetWhat::Parity: p.parity = position; break;
        case SetWhat::Stop: p.stopBits = position; break;
        default: break;
    }
    return p;
}

profile::Profile Context::OffsetsProfile(const std::array<std::int16_t, kv27::kChannelCount>& tenths,
                                         const std::array<bool, kv27::kChannelCount>& known) {
    profile::Profile p;
    // Channels whose offset is not known stay unset in the profile.
    for (std::size_t i = 0; i < tenths.size(); ++i)
        if (known[i]) p.offsets[i] = tenths[i];
    return p;
}

bool Context::Keep(const records::Record& record) {
    QString why;
    // A failed add is noted and flagged in recordFailed_; the caller decides what it means for the
    // exit code.
    if (journal_->Add(record, why)) return true;
    recordFailed_ = true;
    Note(QStringLiteral("records: %1; the module's record was not kept").arg(why));
    return false;
}

Exit Context::Recorded(records::Kind kind, Exit (Context::*action)()) {
    using records::Kind;
    const auto station = static_cast<std::uint8_t>(o_.station);
    // Taken before the action runs, so the record shows the module as it was addressed at the
    // start, even if the action moves it.
    const records::Subject begun{station, {}, LineNow(o_.station)};
    // Cleared before every run, so nothing from an earlier record carries into this one.
    forRecord_ = {};
    forRecord_.applied.station = station;
    Exit code = Exit::Done;
    // Which module, and what a profile will change: asked before anything
    // is written, and a module that does not answer is said as always.
    if (kind == Kind::Set || kind == Kind::Apply) {
        const auto id = AskValue(kv27::ReadId(station), station, code);
        if (!id) return code;
        forRecord_.moduleId = *id;
    }
    if (kind == Kind::Apply) {
        const auto before = AskProfile(station, code);
        if (!before) return code;
        forRecord_.values.before = *before;
    }
    // Cleared just before the action, so the reason below holds only what the action itself said.
    notes_.clear();
    // The command's own work, called through the member pointer on this object.
    code = (this->*action)();

    records::Subject subject = begun;
    subject.moduleId = forRecord_.moduleId;
    // What went wrong, in the words the command said it.
    const QString why = notes_.isEmpty() ? QStringLiteral("exit status %1").arg(static_cast<int>(code))
                                         : notes_.join(QStringLiteral("; "));
    records::Ending how;
    // A finished command keeps the default ending. Only a refused calibration is recorded as
    // Refused; every other failure is recorded as Failed.
    if (code != Exit::Done)
        how = kind == Kind::Calibration && forRecord_.refused ? records::Ending::Refused(why)
                                                              : records::Ending::Failed(why);
    const records::RecordBuilder builder(QString::fromStdString(o_.operatorName), QString::fromStdString(o_.serial));
    records::Record r;
    switch (kind) {
        case Kind::Set: r = builder.Set(subject, forRecord_.values, how); break;
        case Kind::Apply: {
            profile::RunResult result = forRecord_.applied;
            result.ok = code == Exit::Done;
            // What differs is the run's own result; anything else is why it stopped.
            if (code != Exit::Done && code != Exit::ReadBackDiffers) result.error = why;
            // Without a wanted profile the record compares against an empty one.
            r = builder.Apply(subject, forRecord_.values.before, Wanted() ? *Wanted() : profile::Profile{}, result);
            break;
        }
        case Kind::Calibration: r = builder.Calibration(subject, forRecord_.calibration, how); break;
        default: r = builder.Guarded(kind, subject, how); break;
    }
    // A record that could not be kept turns a success into Failure, while a failed command keeps
    // its own code.
    if (!Keep(r) && code == Exit::Done) return Exit::Failure;
    return code;
}

void Context::RecordRow(const Fields& row) {
    // With --ask-serial the number typed for this module is used and then cleared, so the next
    // module cannot inherit it.
    const QString serial = o_.askSerial ? moduleSerial_ : QString::fromStdString(o_.serial);
    moduleSerial_.clear();
    Keep(records::RecordBuilder(QString::fromStdString(o_.operatorName), serial)
             .Commission(row, notes_.join(QStringLiteral("; "))));
    // Cleared so the next module's row starts with no notes.
    notes_.clear();
}

// Without --ask-serial it returns true at once. Otherwise it asks again only while the answer is
// empty and --require-serial is set. It returns false when input ends or the wait is interrupted.
bool Context::TakeSerial(std::uint8_t station) {
    notes_.clear();
    if (!o_.askSerial) return true;
    // Ends the progress display, so the prompt starts on a line of its own.
    EndProgress();
    for (;;) {
        std::fprintf(err_,
                     "commission: the serial number of the module at station %d (scan it, or type it and "
                     "press Enter): ",
                     station);
        std::fflush(err_);
        const auto line = ReadInputLine();
        // Ends the prompt's line even when input was not echoed with a newline.
        std::fputc('\n', err_);
        if (!line) return false;
        moduleSerial_ = line->trimmed();
        notes_.clear();
        if (!moduleSerial_.isEmpty() || !o_.requireSerial) return true;
        Note(QStringLiteral("a serial number is required (--require-serial)"));
    }
}

// Reads standard input one byte at a time until a newline, the end of input or an interrupt. The
// zero-timeout poll only tests readiness; when nothing is waiting, the event loop runs until
// standard input is readable, with waiting_ pointing at that loop meanwhile.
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
        // A read interrupted by a signal is tried again.
        if (n < 0 && errno == EINTR) continue;
        // At the end of input a partial line is still returned; an empty one gives nullopt. A read
        // error ends the same way.
        if (n <= 0) return line.isEmpty() ? std::nullopt : std::optional<QString>(QString::fromUtf8(line));
        if (c == '\n') return QString::fromUtf8(line);
        line += c;
    }
    // An interrupt drops any partial line.
    return std::nullopt;
}

// Keeps what Recorded needs from a calibration: whether it was refused, the module's ID and the
// calibration in the records' form.
void Context::KeepCalibration(const calib::Result& result) {
    forRecord_.refused = result.refused;
    forRecord_.moduleId = result.record.moduleId;
    forRecord_.calibration = calib::ForRecords(result);
}

}  // namespace ctl
