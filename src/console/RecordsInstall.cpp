#include "RecordsInstall.h"

#include "Commands.h"
#include "frmMain.h"
#include "line/Request.h"
#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"
#include "platform/WindowPlacement.h"
#include "profile/ProfileFile.h"
#include "protocol/RegisterMap.h"
#include "records/Journal.h"
#include "records/view/RecordsWindow.h"
#include "ToolsMenu.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QKeySequence>
#include <QPointer>
#include <QShortcut>
#include <QTimer>

#include <memory>

namespace console {
namespace {

const QString kSection = QStringLiteral("Records");
const QString kOperatorKey = QStringLiteral("Operator");

// A single write: station, function, register, then the value.
constexpr std::size_t kWrittenValue = 4;

// The journal and the window over it, for as long as the main window lives;
// the copies still waiting go when it closes.
class Records : public QObject {
public:
    explicit Records(frmMain& window) : QObject(&window), window_(window) {
        const QString app = QCoreApplication::applicationName();
        journal_.SetSay([this](const QString& text) { platform::MessageBoxLater(this, text); });
        opened_ = journal_.Open(records::Journal::FromSettings(app), why_);
        operator_ = platform::SettingsStore::GetSetting(app, kSection, kOperatorKey);
        auto* resend = new QTimer(this);
        resend->setInterval(records::Journal::kRetryMs);
        connect(resend, &QTimer::timeout, this, [this] { Sync(); });
        if (opened_ && journal_.HasPlant()) {
            resend->start();
            QTimer::singleShot(0, this, [this] { Sync(); });
        }
    }
    ~Records() override {
        if (opened_) journal_.Sync();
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
        view_->show();
        view_->raise();
        view_->activateWindow();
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
        QString why;
        if (!journal_.Add(record, why))
            platform::MessageBoxLater(
                this, QCoreApplication::translate("console::RecordsInstall", "记录无法保存: %1").arg(why));
        ShowPending();
    }

    void Sync() {
        journal_.Sync();
        ShowPending();
    }
    void ShowPending() {
        if (view_) view_->ShowPending(journal_.Pending());
    }

    frmMain& window_;
    records::Journal journal_;
    bool opened_ = false;
    QString why_;
    QString operator_;
    QPointer<records::RecordsWindow> view_;
};

}  // namespace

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
