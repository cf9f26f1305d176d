/*
 * Makes the main window hidden, either on a timer behind the splash or on demand in Show,
 * whichever comes first. The flags making_, showAsked_ and shown_ keep the two paths from
 * colliding: a Show that arrives during a timed making is carried out when that making finishes.
 */
#include "WindowAhead.h"

#include <utility>

namespace startup {

WindowAhead::WindowAhead(Make make) : make_(std::move(make)) {
    QObject::connect(&timer_, &platform::Timer::timeout, [this] {
        timer_.stop();
        MakeAhead();
    });
}

WindowAhead::~WindowAhead() {
    // After showing, the window is left to whoever owns it; only one that was made but never shown
    // is deleted here.
    if (!shown_) delete window_.data();
}

void WindowAhead::MakeIn(int ms) {
    if (!shown_ && !window_) timer_.restart(ms);
}

void WindowAhead::MakeAhead() {
    if (making_ || shown_ || window_) return;
    making_ = true;
    // Message boxes raised during the making are held rather than shown; Show releases them just
    // before the window appears.
    held_ = platform::HoldMessageBoxes([this] { window_ = make_(); });
    making_ = false;
    if (showAsked_) Show();
}

QWidget* WindowAhead::Show() {
    timer_.stop();
    showAsked_ = true;
    // Asked for while the making turns the event loop: it shows the window when done.
    if (making_) return nullptr;
    if (!window_ && !shown_) {
        making_ = true;
        window_ = make_();
        making_ = false;
    } else {
        platform::ShowHeld(std::exchange(held_, {}));
    }
    shown_ = true;
    if (window_) window_->show();
    return window_.data();
}

}  // namespace startup
