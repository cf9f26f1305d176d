#include "RecordsInstall.h"

#include "Commands.h"
#include "frmMain.h"
#include "calib/Result.h"
#include "line/Request.h"
#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"
#include "platform/WindowPlacement.h"
#include "profile/ProfileDiff.h"
#include "profile/ProfileFile.h"
#include "profile/ProfileRunner.h"
#include "protocol/RegisterMap.h"
#include "records/Journal.h"
#include "records/PlantUrl.h"
#include "records/view/RecordsWindow.h"
#include "ToolsMenu.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QKeySequence>
#include <QPointer>
#include <QShortcut>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <memory>
#include <utility>

namespace console {
namespace {

const QString kSection = QStringLiteral("Records");
const QString kObjectName = QStringLiteral("windowRecords");
const QString kOperatorKey = QStringLiteral("Operator");

// A single write: station, function, register, then the value.
constexpr std::size_t kWrittenValue = 4;

// The plant's copies, on their own thread: at start, every 30 s, after each
// record, and at the end. Its journal's connections are made and used on
// that thread only.
class Copier : public QObject {
    Q_OBJECT
public:
    explicit Copier(records::Journal::Config config) : config_(std::move(config)) {}

    void Start() {
        journal_ = std::make_unique<records::Journal>();
        journal_->SetSay([this](const QString& text) { emit Said(text); });
        QString why;
        if (!journal_->Open(config_, why)) {
            emit Said(why);
            journal_.reset();
            return;
        }
        timer_ = new QTimer(this);
        timer_->setInterval(records::Journal::kRetryMs);
        connect(timer_, &QTimer::timeout, this, &Copier::Sync);
        timer_->start();
        Sync();
    }
    void Sync() {
        if (!journal_) return;
        journal_->Sync();
        emit Pending(journal_->Pending());
    }
    void Stop() {
        Sync();
        delete timer_;
        timer_ = nullptr;
        journal_.reset();
    }

signals:
    void Said(const QString& text);
    void Pending(int pending);

private:
    records::Journal::Config config_;
    std::unique_ptr<records::Journal> journal_;
    QTimer* timer_ = nullptr;
};

// The journal and the window over it, for as long as the main window lives;
// the copies still waiting go when it closes.
class Records : public QObject, public WindowRecords {
public:
    explicit Records(frmMain& window) : QObject(&window), window_(window) {
        setObjectName(kObjectName);
        const QString app = QCoreApplication::applicationName();
        records::Journal::Config config = records::Journal::FromSettings(app);
        // The window writes the local file only; the copies to the plant
        // are made on a thread of their own, so that a server away (a
        // connection that takes its time-out) never holds the window up.
        const QString database = std::exchange(config.database, QString());
        opened_ = journal_.Open(config, why_);
        if (opened_ && !database.isEmpty()) {
            QString refused;
            if (!records::PlantUrl::Parse(database, refused)) {
                platform::MessageBoxLater(this, refused);
            } else {
                copier_ = new Copier({config.file, database});
                copier_->moveToThread(&thread_);
                connect(&thread_, &QThread::started, copier_, &Copier::Start);
                connect(copier_, &Copier::Said, this,
                        [this](const QString& text) { platform::MessageBoxLater(this, text); });
                connect(copier_, &Copier::Pending, this, [this](int pending) {
                    if (view_) view_->ShowPending(pending);
                });
                thread_.start();
            }
        }
        operator_ = platform::SettingsStore::GetSetting(app, kSection, kOperatorKey);
    }
    ~Records() override {
        if (!copier_) return;
        // What waits goes before the program ends.
        QMetaObject::invokeMethod(copier_, &Copier::Stop, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
        delete copier_;
    }

    void Open() {
        if (!view_) {
            view_ = new records::RecordsWindow(journal_, &window_);
            view_->setObjectName(QStringLiteral("recordsWindow"));
            platform::WindowPlacement::Install(*view_, window_, QStringLiteral("Records"));
            connect(view_, &records::RecordsWindow::OperatorChanged, this, [this](const QString& name) {
                operator_ = name;
                platform::SettingsStore::SaveSetting(QCoreApplication::applicationName(), kSection, kOperatorKey, name);
            });
            view_->SetOperator(operator_.isEmpty() ? records::LoginName() : operator_);
        }
        if (opened_) view_->Refresh();
        ShowPending();
        view_->show();
        view_->raise();
        view_->activateWindow();
    }

    bool Ready() override {
        if (opened_) return true;
        platform::MessageBox(
            QCoreApplication::translate("console::RecordsInstall", "记录无法保存, 未写入模块: %1").arg(why_));
        return false;
    }

    bool Begin(std::uint8_t station) override {
        applyStation_ = station;
        return Ready();
    }

    void Calibrated(const calib::Result& result) override {
        const calib::CalibrationRecord& done = result.record;
        records::Record record = records::NewRecord(records::Kind::Calibration, operator_);
        if (view_) record.serial = view_->Serial();
        record.moduleId = done.moduleId;
        record.station = done.station;
        record.details = calib::Details(result);
        QStringList failed;
        for (const QJsonValue& c : record.details.value(QStringLiteral("channels")).toArray()) {
            const QJsonObject channel = c.toObject();
            if (channel.value(QStringLiteral("verdict")) != QJsonValue(QStringLiteral("pass")))
                failed << QStringLiteral("CH%1 %2")
                              .arg(channel.value(QStringLiteral("channel")).toInt())
                              .arg(channel.value(QStringLiteral("action")).toString());
        }
        record.valuesBefore = {{QStringLiteral("offsets"), calib::OffsetsBefore(done)}};
        record.valuesAfter = {{QStringLiteral("offsets"), calib::OffsetsAfter(done)}};
        record.outcome = done.Passed() ? records::Outcome::Ok : records::Outcome::Failed;
        if (!done.Passed()) record.detail = QStringLiteral("not passed: %1").arg(failed.join(QStringLiteral(", ")));
        Keep(record);
    }

    void Restarted(std::uint8_t station, const profile::RunResult& result) override {
        records::Record record = records::NewRecord(records::Kind::Restart, operator_);
        if (view_) record.serial = view_->Serial();
        record.station = station;
        record.outcome = result.ok ? records::Outcome::Ok : records::Outcome::Failed;
        record.detail = result.error;
        Keep(record);
    }

    void Applied(const profile::Profile& wanted, const profile::RunResult& result) override {
        records::Record record = records::NewRecord(records::Kind::Apply, operator_);
        if (view_) record.serial = view_->Serial();
        record.station = applyStation_;
        record.lineBefore = {{QStringLiteral("station"), applyStation_}};
        record.lineAfter = {{QStringLiteral("station"), result.station}};
        record.valuesBefore = {};
        record.valuesAfter = ProfileObject(result.read);
        record.details = {{QStringLiteral("wanted"), ProfileObject(wanted)}};
        record.outcome = result.ok ? records::Outcome::Ok : records::Outcome::Failed;
        QStringList what;
        if (!result.error.isEmpty()) what << result.error;
        for (const profile::Difference& d : result.differences) what << profile::ProfileDiff::Describe(d);
        record.detail = what.join(QStringLiteral("; "));
        Keep(record);
    }

    // A button's write: its record begun, or the write refused.
    std::optional<std::function<void(const line::Result&)>> Write(ButtonRequest request, const Bytes& frame) {
        if (!opened_) {
            platform::MessageBox(
                QCoreApplication::translate("console::RecordsInstall", "记录无法保存, 未写入模块: %1").arg(why_));
            return std::nullopt;
        }
        const records::Kind kind = request == ButtonRequest::Restart     ? records::Kind::Restart
                                   : request == ButtonRequest::ResetComm ? records::Kind::Reset
                                                                         : records::Kind::Set;
        auto record = std::make_shared<records::Record>(records::NewRecord(kind, operator_));
        if (view_) record->serial = view_->Serial();
        record->station = frame.empty() ? 0 : frame[0];
        record->valuesAfter = Written(request, frame);
        return [this, record](const line::Result& result) { Keep(*record, result); };
    }

private:
    static QJsonObject ProfileObject(const profile::Profile& p) {
        QJsonObject o;
        for (const auto& [name, value] : profile::ProfileFile::JsonFields(p)) o.insert(name, value);
        return o;
    }

    // What a write asks the module to hold, named as the tool names it.
    static QJsonObject Written(ButtonRequest request, const Bytes& frame) {
        const auto value = kv27::UnsignedAt(frame, kWrittenValue).value_or(0);
        const auto position = static_cast<std::uint8_t>(value);
        switch (request) {
            case ButtonRequest::WriteStationAddress: return {{QStringLiteral("address"), value}};
            case ButtonRequest::WriteBaudRate:
                return {{QStringLiteral("baud"), position < kv27::kBaudRates.size()
                                                     ? static_cast<double>(kv27::kBaudRates[position])
                                                     : QJsonValue()}};
            case ButtonRequest::WriteParity:
                return {{QStringLiteral("parity"), profile::ProfileFile::ParityText(position)}};
            case ButtonRequest::WriteStopBits:
                return {{QStringLiteral("stop_bits"), profile::ProfileFile::StopBitsText(position)}};
            case ButtonRequest::WriteOffset1:
            case ButtonRequest::WriteOffset2:
            case ButtonRequest::WriteOffset3:
            case ButtonRequest::WriteOffset4: {
                QJsonArray offsets = {QJsonValue(), QJsonValue(), QJsonValue(), QJsonValue()};
                const int channel = static_cast<int>(request) - static_cast<int>(ButtonRequest::WriteOffset1);
                offsets[channel] = static_cast<std::int16_t>(value) / 10.0;
                return {{QStringLiteral("offsets"), offsets}};
            }
            case ButtonRequest::WriteAllOffsets: {
                QJsonArray offsets;
                // Write multiple: station, function, start, count, bytes, then the values.
                constexpr std::size_t kFirstValue = 7;
                for (std::size_t i = 0; i < 4; ++i) {
                    const std::size_t at = kFirstValue + 2 * i;
                    offsets.append(at + 1 < frame.size()
                                       ? static_cast<std::int16_t>(frame[at] << 8 | frame[at + 1]) / 10.0
                                       : QJsonValue());
                }
                return {{QStringLiteral("offsets"), offsets}};
            }
            default: return {};
        }
    }

    void Keep(const records::Record& record) {
        QString why;
        if (!journal_.Add(record, why))
            platform::MessageBoxLater(
                this, QCoreApplication::translate("console::RecordsInstall", "记录无法保存: %1").arg(why));
        ShowPending();
    }

    void Keep(records::Record record, const line::Result& result) {
        switch (result.outcome) {
            case line::Outcome::NotSent: return;  // nothing reached the module
            case line::Outcome::Answered: record.outcome = records::Outcome::Ok; break;
            case line::Outcome::Exception:
                record.outcome = records::Outcome::Failed;
                record.detail = QStringLiteral("exception %1")
                                    .arg(result.reply.size() > 2 ? result.reply[2] : 0, 2, 16, QLatin1Char('0'));
                break;
            case line::Outcome::NoAnswer:
                record.outcome = records::Outcome::Failed;
                record.detail = QStringLiteral("no answer");
                break;
            default:
                record.outcome = records::Outcome::Failed;
                record.detail = QStringLiteral("no answer that matches the request");
                break;
        }
        Keep(record);
    }

    void ShowPending() {
        if (copier_) QMetaObject::invokeMethod(copier_, &Copier::Sync, Qt::QueuedConnection);
    }

    frmMain& window_;
    records::Journal journal_;
    QThread thread_;
    Copier* copier_ = nullptr;  // on thread_ while it runs
    bool opened_ = false;
    QString why_;
    QString operator_;
    QPointer<records::RecordsWindow> view_;
    std::uint8_t applyStation_ = 0;
};

}  // namespace

WindowRecords* RecordsOf(frmMain& window) {
    return dynamic_cast<Records*>(window.findChild<QObject*>(kObjectName, Qt::FindDirectChildrenOnly));
}

void InstallRecords(frmMain& window) {
    auto* records = new Records(window);
    window.Buttons().SetRecorder(
        [records](ButtonRequest request, const Bytes& frame) { return records->Write(request, frame); });
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), &window);
    shortcut->setObjectName(QStringLiteral("recordsShortcut"));
    QObject::connect(shortcut, &QShortcut::activated, records, [records] { records->Open(); });
    tools::Add(window, QCoreApplication::translate("console::RecordsInstall", "记录"), QStringLiteral("Ctrl+Shift+R"),
               [records] { records->Open(); });
}

}  // namespace console

#include "RecordsInstall.moc"
