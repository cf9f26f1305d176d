#pragma once

#include <QTime>

namespace platform {

// The local time of day. While the manual clock runs (ManualTime), it is that
// clock's reading taken as milliseconds after midnight, so that times shown
// to the user are exact in tests.
QTime LocalTimeOfDay();

}  // namespace platform
