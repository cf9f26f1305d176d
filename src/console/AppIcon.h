#pragma once

#include <QIcon>

namespace console {

// The window icon: a thermometer over four channel bars, drawn at each size.
QIcon AppIcon();

}  // namespace console
