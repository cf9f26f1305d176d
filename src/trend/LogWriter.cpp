#include "LogWriter.h"

#include "platform/ErrorWords.h"
#include "platform/Timer.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace trend {

LogWriter::LogWriter(Clock clock, Sync sync, QObject* parent)
    : QObject(parent), clock_(std::move(clock)), sync_(std::move(sync)), syncTimer_(new platform::Timer(this)) {
    connect(syncTimer_, &platform::Timer::timeout, this, &LogWriter::OnSyncDue);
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
    error_.clear();
    whole_ = 0;
    dirty_ = false;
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
            if (WriteLine(header) && SyncNow()) return true;
            // A log without its header is no log; the file is this run's own (NewOnly).
            error = error_;
            file_.remove();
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
    // The line and its end go out in one call, so they reach the file together;
    // only a write cut short parts them, and that is undone below.
    const std::string withEnd = line + '\n';
    const char* rest = withEnd.data();
    qint64 left = static_cast<qint64>(withEnd.size());
    while (left > 0) {
        const qint64 written = file_.write(rest, left);
        if (written <= 0) {
            // A short write (disk full, file size limit) is followed by this
            // one, which fails with the system's reason.
            const QString why =
                written < 0 ? platform::ErrorWords::InUserLanguage(file_.errorString()) : tr("写入了 0 字节");
            QString error = tr("无法写入 %1: %2").arg(QDir::toNativeSeparators(file_.fileName()), why);
            // What got out of the line is cut off again, so the file ends
            // with its last whole line.
            if (file_.size() != whole_ && !file_.resize(whole_))
                error += tr("; 未写完的行无法删除: %1").arg(file_.errorString());
            Fail(error);
            return false;
        }
        rest += written;
        left -= written;
    }
    whole_ += static_cast<qint64>(withEnd.size());
    dirty_ = true;
    return true;
}

bool LogWriter::Append(const std::string& line) {
    if (!file_.isOpen()) return false;
    if (!WriteLine(line)) return false;
    const platform::Tick now = clock_();
    const int since = static_cast<int>(static_cast<platform::Tick>(now - lastSync_));
    if (since >= kSyncMs) return SyncNow();
    // The line waits at most until a second has passed since the last sync.
    if (!syncTimer_->enabled()) syncTimer_->restart(kSyncMs - since);
    return true;
}

bool LogWriter::SyncNow() {
    syncTimer_->stop();
    if (!file_.isOpen() || !dirty_) return true;
    errno = 0;
    if (!sync_(file_)) {
        const int err = errno;
        const QString why = err != 0 ? platform::ErrorWords::InUserLanguage(QString::fromLocal8Bit(std::strerror(err)))
                                     : tr("未知错误");
        // Once a sync has failed the system may have dropped the pages it
        // could not write: a later sync that succeeds would not bring them back.
        dirty_ = false;
        Fail(tr("无法同步到磁盘 %1: %2").arg(QDir::toNativeSeparators(file_.fileName()), why));
        return false;
    }
    dirty_ = false;
    lastSync_ = clock_();
    return true;
}

void LogWriter::OnSyncDue() {
    if (!SyncNow()) emit Broken(error_);
}

void LogWriter::Fail(const QString& why) {
    error_ = why;
    syncTimer_->stop();
    // The whole lines before the failure are still the record: they go to disk.
    if (dirty_) sync_(file_);
    dirty_ = false;
    file_.close();
}

bool LogWriter::Close() {
    if (!file_.isOpen()) return error_.isEmpty();
    const bool synced = SyncNow();
    file_.close();
    return synced;
}

}  // namespace trend
