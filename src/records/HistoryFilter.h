#pragma once

// Which records a history shows: every filter given must hold. The same
// filter reads either store.

#include "Record.h"
#include "Schema.h"

#include <QDateTime>
#include <QString>
#include <QVariantList>

#include <optional>

namespace records {

struct HistoryFilter {
    QString serial;
    std::optional<int> moduleId;
    std::optional<int> station;
    std::optional<Kind> kind;
    QDateTime since;  // invalid: no bound; inclusive
    QDateTime until;  // invalid: no bound; exclusive

    // The whole query, newest first, with its values in `bound` in the order
    // of its placeholders: nothing typed reaches the query's text.
    QString Query(Dialect dialect, QVariantList& bound) const;
};

// A time bound as the tool and the window take it: a date (2026-12-14, the
// local day) or a date and time (2026-12-14T08:00, local; with Z or an offset,
// as it says). `end`: a date means the end of that day. Invalid when the
// text is neither.
QDateTime ParseBound(const QString& text, bool end);

}  // namespace records
