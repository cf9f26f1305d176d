#pragma once

// kv27-ctl --stats: the line's statistics at the end of any command.

#include <QString>

#include <functional>

namespace line {
class LinkStats;
}

namespace ctl {

class Printer;

// Per station and in all: JSON lines, table lines, or beside CSV (which must
// stay one table) on standard error through `note`.
void WriteStats(const line::LinkStats& stats, Printer& printer, const std::function<void(const QString&)>& note);

}  // namespace ctl
