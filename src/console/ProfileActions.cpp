/*
 * Adds saving and applying a module profile to the tools menu and drives a ProfileRunner on the
 * line for each. asked_ records which run was started, so the one Finished signal is routed to
 * Saved, Applied or Restarted; it is reset to None before routing. Apply loads the file before
 * sending anything, and an apply that changed the line settings without error may offer a restart,
 * which starts one more run. The runner's messages go to the monitor, and its LineFollowed signal
 * moves the port controls to the new settings.
 */
#include "ProfileActions.h"
#include "RecordsInstall.h"
#include "ControlNames.h"

#include "Commands.h"
#include "ReplyDecoder.h"
#include "ToolsMenu.h"
#include "frmMain.h"
#include "line/Exchange.h"
#include "line/Line.h"
#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "profile/ProfileFile.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QLineEdit>
#include <QStringList>

#include <array>
#include <utility>

namespace console {
namespace {

void Tell(const QString& text) { platform::MessageBox(text, platform::MsgIcon::Information); }

}  // namespace

ProfileActions::ProfileActions(frmMain& window, line::Line& line)
    : QObject(&window), w_(window), line_(line), runner_(line) {
    connect(&runner_, &profile::ProfileRunner::Said, this, &ProfileActions::Say);
    connect(&runner_, &profile::ProfileRunner::LineFollowed, this, &ProfileActions::FollowLine);
    // The run ends inside the line's delivery of its last reply; what follows
    // may open a box or a file dialog, which waits until that is over.
    connect(&runner_, &profile::ProfileRunner::Finished, this, [this](const profile::RunResult& result) {
        // The result is captured by value, since the deferred call runs after the signal's
        // argument is gone.
        QTimer::singleShot(0, this, [this, result] { OnFinished(result); });
    });
}

void ProfileActions::Install(frmMain& window, line::Line& line) {
    auto* actions = new ProfileActions(window, line);
    actions->setObjectName(QStringLiteral("profileActions"));
    tools::AddSeparator(window);
    // Both items use the same check as Target, so they are unavailable while a run is going or the
    // exchange is held.
    const auto ready = [actions] { return actions->Ready(); };
    tools::Add(
        window, tr("保存配置..."), {}, [actions] { actions->Save(); }, ready);
    tools::Add(
        window, tr("应用配置..."), {}, [actions] { actions->Apply(); }, ready);
}

bool ProfileActions::Ready() const { return !runner_.Busy() && !line_.Exchange().Held(); }

// Returns nothing without a word while not ready, with a message box when the port is closed, and
// otherwise the station address taken from the window's controls.
std::optional<std::uint8_t> ProfileActions::Target() {
    if (!Ready()) return std::nullopt;
    if (!line_.PortOpen()) {
        Tell(tr("串口未打开!"));
        return std::nullopt;
    }
    return TargetAddress(w_.Ui());
}

void ProfileActions::Save() {
    const auto station = Target();
    if (!station) return;
    // Set before the run starts, so the Finished it ends with reaches Saved.
    asked_ = Asked::Save;
    runner_.Read(*station);
}

void ProfileActions::Apply() {
    const auto station = Target();
    if (!station) return;
    // A profile that cannot be read whole sends nothing at all.
    const QString path =
        platform::OpenFileName(&w_, tr("应用配置"), QDir::homePath(), tr("配置文件 (*.json);;所有文件 (*)"));
    if (path.isEmpty()) return;
    profile::FileError error;
    const auto wanted = profile::ProfileFile::Load(path, error);
    if (!wanted) {
        Say(tr("应用配置: %1 未采用").arg(QDir::toNativeSeparators(path)));
        Tell(tr("配置文件有误, 未写入任何设置:\n%1").arg(error.message));
        return;
    }
    if (wanted->Empty()) {
        Tell(tr("配置文件中没有要写入的设置"));
        return;
    }
    // When the records refuse to begin, nothing is sent and asked_ stays as it was.
    if (auto* records = RecordsOf(w_); records && !records->Begin(*station)) return;  // records: none, no write
    asked_ = Asked::Apply;
    // Kept so Applied can hand the requested profile to the records with the result.
    applied_ = *wanted;
    Say(tr("应用配置: %1").arg(QDir::toNativeSeparators(path)));
    runner_.Apply(*wanted, *station);
}

void ProfileActions::OnFinished(const profile::RunResult& result) {
    // Reset before routing, so a run started from a handler, such as the restart, sets its own
    // value and is routed correctly.
    const Asked asked = std::exchange(asked_, Asked::None);
    switch (asked) {
        case Asked::Save: return Saved(result);
        case Asked::Apply: return Applied(result);
        case Asked::Restart: return Restarted(result);
        case Asked::None: return;
    }
}

void ProfileActions::Saved(const profile::RunResult& result) {
    ShowRead(result.read);
    if (!result.ok) {
        Tell(tr("保存配置: 未能读取模块的全部设置, 未保存\n%1").arg(result.error));
        return;
    }
    // Named by the station the module reported: "地址" may have been the broadcast address.
    const int station = result.read.station.value_or(result.station);
    const QString suggested = QDir::home().filePath(QStringLiteral("kv27-station%1.json").arg(station));
    const QString path = platform::SaveFileName(&w_, tr("保存配置"), suggested, tr("配置文件 (*.json);;所有文件 (*)"));
    if (path.isEmpty()) {
        Say(tr("保存配置: 已取消"));
        return;
    }
    profile::FileError error;
    if (!profile::ProfileFile::Save(path, result.read, error)) {
        Tell(tr("保存失败: %1").arg(error.message));
        return;
    }
    Say(tr("已保存: ") + QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
}

void ProfileActions::Applied(const profile::RunResult& result) {
    if (auto* records = RecordsOf(w_)) records->Applied(applied_, result);  // records: the apply's record
    // Later requests go where the module now answers.
    if (result.station != 0) w_.Ui().Text(names::Slaveaddr)->setText(QString::number(result.station));
    ShowRead(result.read);
    QStringList lines;
    // Each difference is described once and used both for the monitor lines and for the message
    // box.
    for (const profile::Difference& d : result.differences) lines << profile::ProfileDiff::Describe(d);
    for (const QString& line : lines) Say(tr("应用配置: 不一致: %1").arg(line));
    if (result.ok) {
        Say(tr("应用配置: 完成, 读回的设置与配置文件一致"));
    } else {
        QString text = tr("应用配置未完成或读回不一致:");
        if (!result.error.isEmpty()) text += QLatin1Char('\n') + result.error;
        if (!lines.isEmpty()) text += QLatin1Char('\n') + lines.join(QLatin1Char('\n'));
        Tell(text);
    }
    // Only after a whole run: a module left half-written is the user's to look at first.
    if (!result.lineChanged || !result.error.isEmpty()) return;
    if (!platform::Ask(tr("新的通信设置已写入模块 (站%1). 现在重启模块, 让它以新的设置启动?").arg(result.station)))
        return;
    if (auto* records = RecordsOf(w_); records && !records->Ready()) return;  // records: none, no restart
    asked_ = Asked::Restart;
    runner_.Restart(result.station, RestartGuard());
}

void ProfileActions::ShowRead(const profile::Profile& read) {
    // As the read buttons show a reply: what the module holds now, not what
    // the fields held before the run (or what the file asked for).
    const Controls& ui = w_.Ui();
    constexpr std::array<const char*, kv27::kChannelCount> kOffsets = {names::just1, names::just2, names::just3,
                                                                       names::just4};
    // Only channels the read produced are written; the others keep their fields.
    for (std::size_t ch = 0; ch < kOffsets.size(); ++ch)
        if (read.offsets[ch]) ui.Text(kOffsets[ch])->setText(QString::fromStdString(TenthsText(*read.offsets[ch])));
    if (read.station) ui.Text(names::fhGPRSaddr)->setText(QString::number(*read.station));
    const auto select = [&ui](const char* list, std::optional<std::uint8_t> position) {
        // A position the list does not have leaves it as it was.
        QComboBox* box = ui.List(list);
        // Positions are checked against the list size, and a missing value leaves the list as it
        // is.
        if (position && *position < box->count()) box->setCurrentIndex(*position);
    };
    // A baud rate without a list position gives no value, so the rate list stays unchanged.
    select(names::bt, read.baud ? kv27::BaudRatePosition(*read.baud) : std::nullopt);
    select(names::usart_PS, read.parity);
    select(names::usart_stop, read.stopBits);
}

void ProfileActions::Restarted(const profile::RunResult& result) {
    if (auto* records = RecordsOf(w_)) records->Restarted(result.station, result);  // records: the restart's record
    if (result.ok)
        Say(tr("重启模块: 站%1 已应答").arg(result.station));
    else
        Tell(tr("重启模块失败: %1").arg(result.error));
}

void ProfileActions::FollowLine(std::uint32_t baud, int stopBits, int parity) {
    const Controls& ui = w_.Ui();
    QComboBox* rates = ui.List(names::Combt);
    const int at = rates->findData(static_cast<int>(baud));
    // A baud rate not found in the list leaves it unchanged, while stop bits and parity are set by
    // position directly.
    if (at >= 0) rates->setCurrentIndex(at);
    ui.List(names::StopBit)->setCurrentIndex(stopBits);
    ui.List(names::Parity)->setCurrentIndex(parity);
    w_.SetButtonState();
}

void ProfileActions::Say(const QString& text) { w_.AppendMonitor(text); }

}  // namespace console
