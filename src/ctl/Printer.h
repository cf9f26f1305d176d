#pragma once

#include "CommandLine.h"

#include <QJsonValue>
#include <QString>

#include <cstdio>
#include <utility>
#include <vector>

namespace ctl {

// One reading or event: named values in the order they are written. A
// value that is null in JSON reads "error" in the table (a channel in error).
using Fields = std::vector<std::pair<QString, QJsonValue>>;

// Writes readings and events as they come: a short table on a terminal, or
// one JSON object per line. Each line goes out at once, so a pipe sees a
// watch's readings as they are made.
class Printer {
public:
    Printer(Format format, std::FILE* out);

    // One reading or event. In the table, a value that is an array is one
    // line per element named by `arrayNames` (CH1..CH4).
    void Write(const Fields& fields);
    // A line of text as it stands (the table's header, a CSV line).
    void Line(const QString& text);

    Format Mode() const { return format_; }
    // The moment as JSON writes it: UTC, RFC 3339 with milliseconds.
    static QString UtcTime(qint64 epochMs);
    // A value as the table shows it: null reads "error".
    static QString Table(const QJsonValue& value);
    // A temperature or an offset: one decimal, as the module keeps it.
    static QString Tenths(const QJsonValue& value);
    // One compact JSON object of the fields, in their order.
    static QString Json(const Fields& fields);

private:
    Format format_;
    std::FILE* out_;
};

}  // namespace ctl
