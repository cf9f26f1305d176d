#pragma once

namespace platform {

// Lets queued ticks, serial events and clicks run before the caller goes on.
void DoEvents();

}  // namespace platform
