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

// The log of one run: every line is handed to the system as it is written,
// so it survives the console crashing at once; the file is synced to disk at
// most kSyncMs after a line came, so a pulled plug loses at most that second.
class LogWriter : public QObject {
    Q_OBJECT
public:
    static constexpr int kSyncMs = 1000;
    // More runs started within the same second than this are refused.
    static constexpr int kMaxSameNameTries = 20;

    using Clock = std::function<platform::Tick()>;
    using Sync = std::function<bool(QFile&)>;

    explicit LogWriter(Clock clock = platform::GetTickCount, Sync sync = SyncToDisk, QObject* parent = nullptr);
    ~LogWriter() override;

    // Makes the folder when needed and a new file in it named `fileName`, or
    // with -2, -3... before the extension when that name is taken: an earlier
    // log is never overwritten. Writes `header` as the first line.
    bool Open(const QString& folder, const QString& fileName, const std::string& header, QString& error);
    // False when the line could not be written (disk full, folder gone).
    bool Append(const std::string& line);
    // Syncs what is left and closes.
    void Close();

    bool IsOpen() const { return file_.isOpen(); }
    QString Path() const { return file_.fileName(); }

    // fsync on POSIX, _commit on Windows.
    static bool SyncToDisk(QFile& file);

private:
    bool WriteLine(const std::string& line);
    void SyncNow();

    Clock clock_;
    Sync sync_;
    QFile file_;
    platform::Timer* syncTimer_;
    platform::Tick lastSync_ = 0;
    bool dirty_ = false;  // written since the last sync
};

}  // namespace trend
