#pragma once

#include <QFont>

namespace platform {

// The console's Song typeface at a size in points, falling back to an
// installed CJK face where the Windows fonts are absent.
QFont SongFont(double pointSize, bool bold = false);

}  // namespace platform
