#pragma once

namespace console {

// What a monitor line is: a record of the exchange on the line (a frame sent
// or received, a detection step), which may carry the time it was written,
// or any other text, which never does.
enum class MonitorEntry { Plain, Record };

}  // namespace console
