#pragma once

#include <QDateTime>
#include <QString>
#include <QTime>

namespace platform {

// The local time of day. While the manual clock runs (ManualTime), it is that
// clock's reading taken as milliseconds after midnight, so that times shown
// to the user are exact in tests.
QTime LocalTimeOfDay();

// A moment as it stands in a file name: yyyyMMdd-HHmmss, sorting as it runs.
QString FileStamp(const QDateTime& when);

}  // namespace platform
