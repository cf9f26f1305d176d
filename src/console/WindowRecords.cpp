/*
 * Keeps the window's records: a journal that writes the local file on the window's thread and,
 * when a plant database is configured and its address parses, a RecordCopier on its own thread
 * that copies to it. Each Keep adds a record and asks the copier to sync; the records view, once
 * made, shows the operator, the serial and what still waits.
 */
#include "WindowRecords.h"

#include "RecordCopier.h"
#include "frmMain.h"
#include "line/Request.h"
#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"
#include "profile/ProfileRunner.h"
#include "records/PlantUrl.h"
#include "records/view/RecordsWindow.h"

#include <QCoreApplication>

#include <utility>

namespace console {
namespace {

const QString kSection = QStringLiteral("Records");
const QString kObjectName = QStringLiteral("windowRecords");
const QString kOperatorKey = QStringLiteral("Operator");

// Value writes, and any other kind not named here, are recorded as Set.
records::Kind KindOf(Writes writes) {
    switch (writes) {
        case Writes::Restart: return records::Kind::Restart;
        case Writes::Reset: return records::Kind::Reset;
        default: return records::Kind::Set;
    }
}

}  // namespace

WindowRecords::WindowRecords(frmMain& window) : QObject(&window) {
    setObjectName(kObjectName);
    const QString app = QCoreApplication::applicationName();
    records::Journal::Config config = records::Journal::FromSettings(app);
    // The window writes the local file only; the copies to the plant are
    // made on a thread of their own, so that a server away (a connection
    // that takes its time-out) never holds the window up.
    const QString database = std::exchange(config.database, QString());
    // A failed open keeps its reason in why_; Ready then refuses every write with that reason.
    opened_ = journal_.Open(config, why_);
    if (opened_ && !database.isEmpty()) {
        QString refused;
        // A database address that does not parse is told to the user and no copier is made; the
        // local file is still written.
        if (!records::PlantUrl::Parse(database, refused)) {
            platform::MessageBoxLater(this, refused);
        } else {
            copier_ = new RecordCopier({config.file, database});
            // The copier has no parent, so it can be moved to the thread; it is deleted by hand in
            // the destructor.
            copier_->moveToThread(&thread_);
            // Start runs on the copier's thread, so the journal it opens there is used there only.
            connect(&thread_, &QThread::started, copier_, &RecordCopier::Start);
            connect(copier_, &RecordCopier::Said, this,
                    [this](const QString& text) { platform::MessageBoxLater(this, text); });
            connect(copier_, &RecordCopier::Pending, this, [this](int pending) {
                if (view_) view_->ShowPending(pending);
            });
            thread_.start();
        }
    }
    operator_ = platform::SettingsStore::GetSetting(app, kSection, kOperatorKey);
}

WindowRecords::~WindowRecords() {
    if (!copier_) return;
    // What waits goes before the program ends.
    QMetaObject::invokeMethod(copier_, &RecordCopier::Stop, Qt::BlockingQueuedConnection);
    thread_.quit();
    thread_.wait();
    delete copier_;
}

records::RecordsWindow* WindowRecords::MakeView(QWidget& owner) {
    view_ = new records::RecordsWindow(journal_, &owner);
    connect(view_, &records::RecordsWindow::OperatorChanged, this, [this](const QString& name) {
        operator_ = name;
        platform::SettingsStore::SaveSetting(QCoreApplication::applicationName(), kSection, kOperatorKey, name);
    });
    // An operator never saved falls back to the login name.
    view_->SetOperator(operator_.isEmpty() ? records::LoginName() : operator_);
    return view_;
}

void WindowRecords::Opened() {
    if (opened_ && view_) view_->Refresh();
    ShowPending();
}

bool WindowRecords::Ready() {
    if (opened_) return true;
    platform::MessageBox(
        QCoreApplication::translate("console::RecordsInstall", "记录无法保存, 未写入模块: %1").arg(why_));
    return false;
}

// Remembers the station for the Applied record that follows.
bool WindowRecords::Begin(std::uint8_t station) {
    applyStation_ = station;
    return Ready();
}

records::RecordBuilder WindowRecords::Builder() const {
    return records::RecordBuilder(operator_, view_ ? view_->Serial() : QString());
}

void WindowRecords::Calibrated(const records::Subject& subject, const records::Calibrated& done) {
    Keep(Builder().Calibration(subject, done, {}));
}

void WindowRecords::Restarted(std::uint8_t station, const profile::RunResult& result) {
    Keep(Builder().Guarded(records::Kind::Restart, {station, {}, {}}, records::Ending::Of(result)));
}

void WindowRecords::Applied(const profile::Profile& wanted, const profile::RunResult& result) {
    Keep(Builder().Apply({applyStation_, {}, {}}, {}, wanted, result));
}

std::optional<std::function<void(const line::Result&)>> WindowRecords::Write(Writes writes, std::uint8_t station,
                                                                             const profile::Profile& written) {
    if (!Ready()) return std::nullopt;
    // The serial number and the operator as they are when the button is pressed.
    return [this, writes, station, written, builder = Builder()](const line::Result& result) {
        if (result.outcome == line::Outcome::NotSent) return;  // nothing reached the module
        const records::Subject subject{station, {}, {}};
        const records::Ending how = records::Ending::Of(result);
        // Value writes record the written profile; Restart and Reset record only how they ended.
        Keep(writes == Writes::Value ? builder.Set(subject, {{}, written, {}}, how)
                                     : builder.Guarded(KindOf(writes), subject, how));
    };
}

void WindowRecords::Keep(const records::Record& record) {
    QString why;
    // A failed add is reported later, without blocking; the sync is asked for either way.
    if (!journal_.Add(record, why))
        platform::MessageBoxLater(this,
                                  QCoreApplication::translate("console::RecordsInstall", "记录无法保存: %1").arg(why));
    ShowPending();
}

void WindowRecords::ShowPending() {
    // Queued so the sync runs on the copier's thread; without a copier only the local file exists
    // and there is nothing to do.
    if (copier_) QMetaObject::invokeMethod(copier_, &RecordCopier::Sync, Qt::QueuedConnection);
}

}  // namespace console
