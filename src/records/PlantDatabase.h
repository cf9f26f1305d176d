#pragma once

// The plant's copy of the records: a PostgreSQL database that every station
// sends its records to, each record once whatever the resends.

#include "HistoryFilter.h"
#include "PlantUrl.h"
#include "Record.h"

#include <memory>
#include <optional>
#include <vector>

class QSqlError;
class QSqlQuery;

namespace records {

class PlantDatabase {
public:
    enum class Sent {
        Done,
        Unreachable,  // the server cannot be reached now: try again later
        Refused,      // the server answers but will not take them (a permission, a constraint)
    };

    explicit PlantDatabase(PlantUrl url);
    ~PlantDatabase();
    PlantDatabase(const PlantDatabase&) = delete;
    PlantDatabase& operator=(const PlantDatabase&) = delete;

    // Connects when not connected, and brings the tables to this program's
    // version (made when missing).
    Sent Connect(QString& why);
    // All of them in one transaction: each is there afterwards, or none of
    // this batch was taken.
    Sent Send(const std::vector<Record>& batch, QString& why);
    std::optional<std::vector<Record>> History(const HistoryFilter& filter, QString& why);
    const PlantUrl& Url() const { return url_; }

private:
    // Sorts a failed statement: the connection gone, or the server's no.
    Sent Failed(const QSqlError& error, QString& why);

    PlantUrl url_;
    QString connection_;
    bool ready_ = false;
    std::unique_ptr<QSqlQuery> insert_;  // prepared once per connection
};

}  // namespace records
