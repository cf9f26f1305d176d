#pragma once

// A record as a row of the records table, the same in both stores: the
// columns, the insert with every value bound, and a row read back.

#include "Record.h"
#include "Schema.h"

#include <QString>

class QSqlQuery;

namespace records {

class RecordRows {
public:
    // The insert of one record; a record already there (the same UUID) is
    // left as it is, so that a resend never doubles a row.
    static QString Insert(Dialect dialect);
    static void Bind(QSqlQuery& q, const Record& r);
    // The columns to select, in the order Read takes them.
    static QString Select(Dialect dialect);
    static Record Read(const QSqlQuery& q);
};

}  // namespace records
