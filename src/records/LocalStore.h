#pragma once

// The records on this PC: a SQLite file that every record goes into first,
// and that keeps, per record, whether the plant's copy has been made.

#include "HistoryFilter.h"
#include "Record.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QSqlDatabase;

namespace records {

class LocalStore {
public:
    LocalStore();
    ~LocalStore();
    LocalStore(const LocalStore&) = delete;
    LocalStore& operator=(const LocalStore&) = delete;

    // ~/.local/share/kv27-console/records.sqlite (XDG_DATA_HOME first).
    static QString DefaultPath();

    // Opens the file (made with its folder when missing), brings its tables
    // to this program's version, and makes sure it can be written: false with
    // the reason, and then no action may start.
    bool Open(const QString& path, QString& why);
    // For reading only (a history): a file that cannot be written is read
    // as it is, if its tables are this program's version.
    bool OpenForReading(const QString& path, QString& why);
    bool ReadOnly() const { return readOnly_; }
    bool Add(const Record& r, QString& why);
    // The records not yet copied to the plant; -1 when the file cannot say.
    int Pending();
    std::vector<Record> PendingBatch(int limit);
    bool MarkSent(const QStringList& uuids, QString& why);
    std::optional<std::vector<Record>> History(const HistoryFilter& filter, QString& why);
    const QString& Path() const { return path_; }

private:
    bool Mark(QSqlDatabase& db, const QStringList& uuids, QString& why);

    QString connection_;
    QString path_;
    bool readOnly_ = false;
};

}  // namespace records
