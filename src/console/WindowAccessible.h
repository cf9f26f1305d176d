#pragma once

class QWidget;

namespace console {

// What an assistive tool sees of a top-level window that is a plain widget:
// a window with its title as its name. Without it a plain widget reads as a
// filler pane, and a screen reader does not announce it as a window.
class WindowAccessible {
public:
    // Makes `window`'s class read as a window; once per class is enough, more
    // is harmless. Call before the window is shown.
    static void Install(const QWidget& window);
};

}  // namespace console
