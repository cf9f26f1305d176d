#include "MonitorRecord.h"

#include "MonitorView.h"
#include "platform/ErrorWords.h"
#include "platform/FileDialog.h"
#include "platform/LocalTime.h"
#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <string>

namespace console {
namespace {

const QString kConfig = QStringLiteral("Config");
const QString kTimesKey = QStringLiteral("MonitorTimes");
// Where the last record was saved: the next save starts there.
const QString kFolderKey = QStringLiteral("MonitorFolder");
// A day of traffic is written in pieces of about this size when its line
// breaks change, rather than as a second copy of the whole text.
constexpr std::size_t kWritePieceBytes = 1 << 20;

QString AppName() { return QCoreApplication::applicationName(); }

// The folder the last save went to while it is still there, else the
// documents folder: never the working directory a launcher happened to leave.
QString StartFolder() {
    const QString last = platform::SettingsStore::GetSetting(AppName(), kConfig, kFolderKey).trimmed();
    if (!last.isEmpty() && QFileInfo(last).isDir()) return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

}  // namespace

MonitorRecord* MonitorRecord::Install(MonitorView& view) { return new MonitorRecord(view); }

MonitorRecord::MonitorRecord(MonitorView& view) : QObject(&view), view_(view) {
    save_ = new QAction(tr("保存..."), this);
    save_->setShortcut(QKeySequence::Save);
    // Saving is for the whole window, not only while the monitor has focus.
    save_->setShortcutContext(Qt::WindowShortcut);
    times_ = new QAction(tr("显示时间"), this);
    times_->setCheckable(true);
    times_->setChecked(platform::SettingsStore::GetSetting(AppName(), kConfig, kTimesKey) == QStringLiteral("1"));
    view_.SetTimesShown(times_->isChecked());
    view_.addAction(save_);
    view_.addAction(times_);
    connect(save_, &QAction::triggered, this, &MonitorRecord::Save);
    connect(times_, &QAction::toggled, this, &MonitorRecord::ShowTimes);
}

void MonitorRecord::ShowTimes(bool on) {
    view_.SetTimesShown(on);
    platform::SettingsStore::SaveSetting(AppName(), kConfig, kTimesKey, on ? QStringLiteral("1") : QStringLiteral("0"));
}

void MonitorRecord::Save() {
    const QString suggested =
        QStringLiteral("kv27-monitor-%1.txt").arg(platform::FileStamp(QDateTime::currentDateTime()));
    const QString path =
        platform::SaveFileName(view_.window(), tr("保存监视记录"), QDir(StartFolder()).filePath(suggested),
                               tr("文本文件 (*.txt);;所有文件 (*)"));
    if (path.isEmpty()) return;
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && Write(file, view_.Utf8(), kLineBreak) && file.commit()) {
        platform::SettingsStore::SaveSetting(AppName(), kConfig, kFolderKey, QFileInfo(path).absolutePath());
        view_.AppendText(tr("已保存: ") + QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
        return;
    }
    platform::MessageBox(tr("保存失败: ") + QDir::toNativeSeparators(path) + QLatin1Char('\n') +
                             platform::ErrorWords::InUserLanguage(file.errorString()),
                         platform::MsgIcon::Information);
}

bool MonitorRecord::Write(QIODevice& out, std::string_view utf8, std::string_view lineBreak) {
    const auto put = [&out](std::string_view bytes) {
        return out.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
    };
    if (lineBreak == "\n") return put(utf8);
    std::string piece;
    piece.reserve(kWritePieceBytes + lineBreak.size());
    for (std::size_t at = 0; at < utf8.size();) {
        const std::size_t end = std::min(utf8.find('\n', at), utf8.size());
        piece.append(utf8.substr(at, end - at));
        if (end < utf8.size()) piece.append(lineBreak);
        at = end + 1;
        if (piece.size() >= kWritePieceBytes) {
            if (!put(piece)) return false;
            piece.clear();
        }
    }
    return put(piece);
}

}  // namespace console
