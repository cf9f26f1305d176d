#pragma once

#include "platform/TickCount.h"

#include <QFile>
#include <QObject>
#include <QString>

#include <functional>
#include <string>

namespace platform {
class Timer;
}

namespace trend {

// The log of one run: every line is handed to the system whole as it is
// written, so it survives the console crashing at once; the file is synced to
// disk at most kSyncMs after a line came, so a pulled plug loses at most that
// second. A line that cannot be written whole, or a sync that fails, ends the
// log: the file keeps every whole line before it and ends with a line break,
// nothing more is written, and ErrorString() says why. A log with a hole in
// it, or one that claims to be on disk when it is not, would be a false record.
class LogWriter : public QObject {
    Q_OBJECT
public:
    static constexpr int kSyncMs = 1000;
    // More runs started within the same second than this are refused.
    static constexpr int kMaxSameNameTries = 20;

    using Clock = std::function<platform::Tick()>;
    // True when the file is on disk; false with errno saying why.
    using Sync = std::function<bool(QFile&)>;

    explicit LogWriter(Clock clock = platform::GetTickCount, Sync sync = SyncToDisk, QObject* parent = nullptr);
    ~LogWriter() override;

    // Makes the folder when needed and a new file in it named `fileName`, or
    // with -2, -3... before the extension when that name is taken: an earlier
    // log is never overwritten. Writes `header` as the first line and syncs it;
    // when that fails, the new file is removed again.
    bool Open(const QString& folder, const QString& fileName, const std::string& header, QString& error);
    // False when the line could not be written whole (disk full, folder gone)
    // or the sync it made due failed; then, and for every later line, the log
    // has ended and ErrorString() says why.
    bool Append(const std::string& line);
    // Syncs what is left and closes. False when the log ended on a failure,
    // this last sync's included.
    bool Close();

    bool IsOpen() const { return file_.isOpen(); }
    QString Path() const { return file_.fileName(); }
    // Why the log ended early, with the file's name; empty while it is good.
    QString ErrorString() const { return error_; }

    // fsync on POSIX, _commit on Windows.
    static bool SyncToDisk(QFile& file);

signals:
    // A sync made by the timer failed, with no call to return it to: the log
    // has ended, and `why` is ErrorString(). Append and Close report their
    // own failures by their result instead, so each failure is told once.
    void Broken(const QString& why);

private:
    bool WriteLine(const std::string& line);
    bool SyncNow();
    void OnSyncDue();
    void Fail(const QString& why);

    Clock clock_;
    Sync sync_;
    QFile file_;
    platform::Timer* syncTimer_;
    platform::Tick lastSync_ = 0;
    qint64 whole_ = 0;    // bytes in the file up to the end of its last whole line
    bool dirty_ = false;  // written since the last sync
    QString error_;
};

}  // namespace trend
