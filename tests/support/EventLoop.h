#pragma once

// Waiting in the Qt event loop for tests, benchmarks and the long-running
// programs. Both sleep while nothing happens: processEvents with a time limit
// never sleeps, so it would spin a core, slow whatever runs beside it and
// falsify what the console's own CPU time measures.

#include <functional>

// Runs the event loop for ms milliseconds.
void RunFor(int ms);

// Runs the event loop until done() holds or ms have passed; done() is checked
// after every event. Whether done() holds at the end.
bool WaitUntil(const std::function<bool()>& done, int ms);
