#pragma once

// The records' tables, the same in the local file and the plant database,
// with the version they are at: a store at an older version is brought up to
// this program's, one at a newer version is left alone and refused.

#include <QString>

class QSqlDatabase;

namespace records {

enum class Dialect { SQLite, PostgreSQL };

class Schema {
public:
    static constexpr int kFirstVersion = 1;
    static constexpr int kCurrentVersion = 2;

    // Creates the tables or migrates them, in one transaction that a second
    // program opening the same store at the same moment waits for. False
    // with the reason; `where` names the store in it.
    static bool Prepare(QSqlDatabase& db, Dialect dialect, const QString& where, QString& why);
    // The version the store is at; 0 when it has no records tables yet, -1
    // when it cannot be read.
    static int Version(QSqlDatabase& db, Dialect dialect);
};

}  // namespace records
