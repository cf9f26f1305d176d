#pragma once

#include "platform/MessageBox.h"
#include "platform/Timer.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

namespace startup {

// The main window, made hidden while the splash stands and only shown when the
// splash asks for it. Its making (the widgets, the first port list with its
// trial opens, which wait on the disk under load) then falls within the
// splash's 1.5 s instead of after them. The warnings the making raised wait
// for the showing and come just before the window, as they did when the window
// was made then.
class WindowAhead {
public:
    // Late enough for the splash to be up and painted, well before it hands over.
    static constexpr int kBehindSplashMs = 300;

    using Make = std::function<QWidget*()>;
    explicit WindowAhead(Make make);
    // A window made but never shown is still ours to free.
    ~WindowAhead();
    WindowAhead(const WindowAhead&) = delete;
    WindowAhead& operator=(const WindowAhead&) = delete;

    // Makes the window `ms` from now, unless Show asks for it first.
    void MakeIn(int ms);
    // Shows the held warnings, then the window, made now if it is not yet
    // (its warnings then show at once). Later calls show the same window.
    QWidget* Show();

private:
    void MakeAhead();

    Make make_;
    QPointer<QWidget> window_;
    std::vector<platform::HeldBox> held_;
    bool making_ = false;
    bool showAsked_ = false;
    bool shown_ = false;
    platform::Timer timer_;
};

}  // namespace startup
