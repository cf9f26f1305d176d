/*
 * Register values become the JSON values kv27-ctl prints. Positions in the module's rate, parity
 * and stop-bit lists become their values or names, with "unknown (n)" past each list's end.
 * Temperatures in error become null, and tick counts become wall-clock and local moments.
 */
#include "Values.h"

#include "profile/ProfileFile.h"
#include "protocol/RegisterMap.h"

#include <QDateTime>

namespace ctl {
namespace {

template <typename List>
QJsonValue Named(const List& names, std::uint16_t position) {
    if (position < names.size()) return QString::fromLatin1(names[position].data(), names[position].size());
    return QStringLiteral("unknown (%1)").arg(position);
}

}  // namespace

QJsonValue Degrees(std::int16_t tenths) { return tenths / 10.0; }

QJsonValue Temperature(const std::optional<std::int16_t>& tenths) {
    if (!tenths || kv27::IsTemperatureError(*tenths)) return QJsonValue::Null;
    return Degrees(*tenths);
}

QJsonValue Rate(std::uint16_t position) {
    if (position < kv27::kBaudRates.size()) return static_cast<double>(kv27::kBaudRates[position]);
    return QStringLiteral("unknown (%1)").arg(position);
}

QJsonValue ParityName(std::uint16_t position) { return Named(kv27::kParityNames, position); }

QJsonValue StopBitsName(std::uint16_t position) {
    // As a profile writes them: "1", "1.5", "2".
    if (position < kv27::kStopBitsNames.size())
        return profile::ProfileFile::StopBitsText(static_cast<std::uint8_t>(position));
    return QStringLiteral("unknown (%1)").arg(position);
}

qint64 EpochAt(platform::Tick tick) {
    // The age of `tick` is the current tick count minus it; that age is taken off the current
    // epoch milliseconds.
    return QDateTime::currentMSecsSinceEpoch() - static_cast<qint64>(platform::GetTickCount() - tick);
}

// The offset is Qt's local offset from UTC at that very moment, in seconds.
trend::LocalStamp LocalAt(qint64 epochMs) { return {epochMs, QDateTime::fromMSecsSinceEpoch(epochMs).offsetFromUtc()}; }

}  // namespace ctl
