#pragma once

#include <functional>

namespace startup {

// True from Main until the splash has shown the main window: the splash keeps
// counting only while it is still owed that.
extern bool SplashActive;

// Shows the splash window (not modal) and returns; the splash calls
// showMainWindow once, 1.5 s later or when it is dismissed early.
void Main(std::function<void()> showMainWindow);

}  // namespace startup
