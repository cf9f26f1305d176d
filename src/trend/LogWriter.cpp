#include "LogWriter.h"

#include "platform/ErrorWords.h"
#include "platform/Timer.h"

#include <QDir>
#include <QFileInfo>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace trend {

LogWriter::LogWriter(Clock clock, Sync sync, QObject* parent)
    : QObject(parent), clock_(std::move(clock)), sync_(std::move(sync)), syncTimer_(new platform::Timer(this)) {
    connect(syncTimer_, &platform::Timer::timeout, this, &LogWriter::SyncNow);
}

LogWriter::~LogWriter() { Close(); }

bool LogWriter::SyncToDisk(QFile& file) {
#ifdef Q_OS_WIN
    return _commit(file.handle()) == 0;
#else
    return fsync(file.handle()) == 0;
#endif
}

bool LogWriter::Open(const QString& folder, const QString& fileName, const std::string& header, QString& error) {
    Close();
    if (!QDir().mkpath(folder)) {
        error = tr("无法创建文件夹 %1").arg(QDir::toNativeSeparators(folder));
        return false;
    }
    const QFileInfo name(fileName);
    for (int n = 1; n <= kMaxSameNameTries; ++n) {
        const QString candidate =
            n == 1 ? fileName : QStringLiteral("%1-%2.%3").arg(name.completeBaseName()).arg(n).arg(name.suffix());
        file_.setFileName(QDir(folder).filePath(candidate));
        // Unbuffered: each line goes to the system at once, not when a buffer fills.
        if (file_.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            lastSync_ = clock_();
            if (WriteLine(header)) {
                dirty_ = true;
                SyncNow();
                return true;
            }
            error = tr("无法写入 %1: %2")
                        .arg(QDir::toNativeSeparators(file_.fileName()),
                             platform::ErrorWords::InUserLanguage(file_.errorString()));
            file_.close();
            return false;
        }
        if (!file_.exists()) break;
    }
    error =
        tr("无法创建 %1: %2")
            .arg(QDir::toNativeSeparators(file_.fileName()), platform::ErrorWords::InUserLanguage(file_.errorString()));
    return false;
}

bool LogWriter::WriteLine(const std::string& line) {
    const std::string withEnd = line + '\n';
    return file_.write(withEnd.data(), static_cast<qint64>(withEnd.size())) == static_cast<qint64>(withEnd.size());
}

bool LogWriter::Append(const std::string& line) {
    if (!file_.isOpen()) return false;
    if (!WriteLine(line)) return false;
    dirty_ = true;
    const platform::Tick now = clock_();
    const int since = static_cast<int>(static_cast<platform::Tick>(now - lastSync_));
    if (since >= kSyncMs) {
        SyncNow();
    } else if (!syncTimer_->enabled()) {
        // The line waits at most until a second has passed since the last sync.
        syncTimer_->restart(kSyncMs - since);
    }
    return true;
}

void LogWriter::SyncNow() {
    syncTimer_->stop();
    if (!file_.isOpen() || !dirty_) return;
    sync_(file_);
    dirty_ = false;
    lastSync_ = clock_();
}

void LogWriter::Close() {
    if (!file_.isOpen()) return;
    SyncNow();
    file_.close();
}

}  // namespace trend
