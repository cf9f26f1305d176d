#pragma once

// Where the plant's records go: a postgresql:// URL as a station names it
// ([Records] Database, --records), taken apart for Qt's PostgreSQL driver.
// A password never goes into it: libpq finds one itself (~/.pgpass,
// PGPASSFILE, PGPASSWORD).

#include <QString>

#include <optional>

namespace records {

struct PlantUrl {
    QString host;  // a name, an address, or a socket folder (/run/postgresql)
    int port = -1;
    QString user;
    QString database;
    // libpq's own settings (TLS, time-outs) as its connection string takes
    // them, each value quoted.
    QString options;
    QString shown;  // the URL as messages name it

    // nullopt with the reason when the URL is not one, holds a password, or
    // names a setting the records do not pass on.
    static std::optional<PlantUrl> Parse(const QString& text, QString& why);
};

}  // namespace records
