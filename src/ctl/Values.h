#pragma once

// How kv27-ctl shows the module's values and moments, the same in every
// command's output.

#include "platform/TickCount.h"
#include "trend/CsvRow.h"

#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <optional>

namespace ctl {

// Tenths of a degree as degrees.
QJsonValue Degrees(std::int16_t tenths);
// A temperature register: null for a channel in error or not read.
QJsonValue Temperature(const std::optional<std::int16_t>& tenths);
// A position of the module's lists as its value, stop bits as a profile
// writes them ("1", "1.5", "2"); "unknown (n)" outside the lists.
QJsonValue Rate(std::uint16_t position);
QJsonValue ParityName(std::uint16_t position);
QJsonValue StopBitsName(std::uint16_t position);

// The moment a tick stands for, on the wall clock.
qint64 EpochAt(platform::Tick tick);
// A moment as the trend's CSV log writes it.
trend::LocalStamp LocalAt(qint64 epochMs);

}  // namespace ctl
