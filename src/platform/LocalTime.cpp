/*
 * Gives the time of day from the manual clock or the system clock, and stamps moments for file
 * names.
 */
#include "LocalTime.h"

#include "ManualTime.h"

namespace platform {
namespace {
constexpr int kMsPerDay = 24 * 60 * 60 * 1000;
}

QTime LocalTimeOfDay() {
    // The manual reading wraps at a day: 90,000,000 ms gives 01:00:00.
    if (ManualTime::enabled()) return QTime(0, 0).addMSecs(static_cast<int>(ManualTime::now() % kMsPerDay));
    return QTime::currentTime();
}

QString FileStamp(const QDateTime& when) { return when.toString(QStringLiteral("yyyyMMdd-HHmmss")); }

}  // namespace platform
