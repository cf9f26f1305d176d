#include "WindowPlacement.h"

#include "SettingsStore.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <array>

namespace platform {
namespace {

const QString kSection = QStringLiteral("Windows");
// The owner's part to keep in view, a QRect in its own coordinates.
constexpr char kKeepClearProperty[] = "kv27KeepClear";

QString AppName() { return QCoreApplication::applicationName(); }

// "x,y,w,h" as the settings keep it; an empty rectangle for anything else.
QRect ParseRect(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4) return {};
    int v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].trimmed().toInt(&ok);
        if (!ok) return {};
    }
    return v[2] > 0 && v[3] > 0 ? QRect(v[0], v[1], v[2], v[3]) : QRect();
}

// How much of `a` `b` covers.
qint64 Overlap(const QRect& a, const QRect& b) {
    const QRect both = a.intersected(b);
    return both.isEmpty() ? 0 : qint64(both.width()) * both.height();
}

}  // namespace

QRect WindowPlacement::Inside(QRect frame, const QRect& free) {
    frame.setWidth(std::min(frame.width(), free.width()));
    frame.setHeight(std::min(frame.height(), free.height()));
    frame.moveLeft(std::clamp(frame.left(), free.left(), free.right() - frame.width() + 1));
    frame.moveTop(std::clamp(frame.top(), free.top(), free.bottom() - frame.height() + 1));
    return frame;
}

namespace {

// The frame of at most `size` in the room on each side of `obstacle` inside
// `free` (right, left, below, above), next to the obstacle and lined up with
// its top or left edge; an empty rectangle where a side has no room.
std::array<QRect, 4> Sides(const QRect& obstacle, QSize size, const QRect& free) {
    const int gap = WindowPlacement::kGapPx;
    const QRect rooms[] = {
        QRect(QPoint(obstacle.right() + 1 + gap, free.top()), free.bottomRight()),
        QRect(free.topLeft(), QPoint(obstacle.left() - 1 - gap, free.bottom())),
        QRect(QPoint(free.left(), obstacle.bottom() + 1 + gap), free.bottomRight()),
        QRect(free.topLeft(), QPoint(free.right(), obstacle.top() - 1 - gap)),
    };
    std::array<QRect, 4> frames;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const QRect& room = rooms[i];
        if (room.width() <= 0 || room.height() <= 0) continue;
        const QSize s = size.boundedTo(room.size());
        const QPoint at[] = {{room.left(), obstacle.top()},
                             {room.right() - s.width() + 1, obstacle.top()},
                             {obstacle.left(), room.top()},
                             {obstacle.left(), room.bottom() - s.height() + 1}};
        frames[i] = WindowPlacement::Inside(QRect(at[i], s), room);
    }
    return frames;
}

// Beside `obstacle`: the first side that holds the whole frame, else the side
// with the most room of those that hold at least `minimum`; empty if none does.
QRect BesideOf(const QRect& obstacle, QSize size, QSize minimum, const QRect& free) {
    const std::array<QRect, 4> sides = Sides(obstacle, size, free);
    for (const QRect& frame : sides)
        if (frame.size() == size) return frame;
    const auto area = [](const QRect& r) { return r.isEmpty() ? 0 : qint64(r.width()) * r.height(); };
    QRect best;
    for (const QRect& frame : sides) {
        const bool fits = frame.width() >= minimum.width() && frame.height() >= minimum.height();
        if (fits && area(frame) > area(best)) best = frame;
    }
    return best;
}

}  // namespace

QRect WindowPlacement::Beside(const QRect& owner, const QRect& keepClear, QSize size, QSize minimum,
                              const QRect& free) {
    size = size.boundedTo(free.size());
    minimum = minimum.boundedTo(size);
    for (const QRect& obstacle : {owner, keepClear}) {
        const QRect frame = BesideOf(obstacle, size, minimum, free);
        if (!frame.isEmpty()) return frame;
    }
    const QRect candidates[] = {
        QRect(QPoint(keepClear.right() + 1 + kGapPx, keepClear.top()), size),
        QRect(QPoint(keepClear.left() - kGapPx - size.width(), keepClear.top()), size),
        QRect(QPoint(keepClear.left(), keepClear.bottom() + 1 + kGapPx), size),
        QRect(QPoint(keepClear.left(), keepClear.top() - kGapPx - size.height()), size),
    };
    QRect best;
    qint64 least = -1;
    for (const QRect& c : candidates) {
        const QRect inside = Inside(c, free);
        const qint64 covered = Overlap(inside, keepClear);
        if (least < 0 || covered < least) {
            least = covered;
            best = inside;
        }
    }
    return best;
}

namespace {

// `owner` at the side edge of `free` nearer to it, at the same height.
QRect AtNearerEdge(QRect owner, const QRect& free) {
    const bool left = owner.center().x() - free.left() <= free.right() - owner.center().x();
    owner.moveLeft(left ? free.left() : free.right() - owner.width() + 1);
    return WindowPlacement::Inside(owner, free);
}

}  // namespace

WindowPlacement::Arrangement WindowPlacement::Arrange(const QRect& free, const QRect& owner, const QRect& keepClear,
                                                      QSize size, QSize minimum) {
    const QRect moved = AtNearerEdge(owner, free);
    const QPoint by = moved.topLeft() - owner.topLeft();
    struct Try {
        QRect owner, obstacle;
    };
    // Standing beside the whole owner before covering its monitor; where the
    // owner stands before moving it.
    const Try tries[] = {{owner, owner}, {moved, moved}, {owner, keepClear}, {moved, keepClear.translated(by)}};
    for (const Try& t : tries) {
        const QRect frame = Beside(t.owner, t.obstacle, size, minimum, free);
        if (!frame.intersects(t.obstacle)) return {frame, t.owner};
    }
    return {Beside(owner, keepClear, size, minimum, free), owner};
}

bool WindowPlacement::Allowed(const QRect& frame, const QRect& keepClear, const QRect& free) {
    return free.contains(frame) && !frame.intersects(keepClear);
}

void WindowPlacement::SetKeepClear(QWidget& owner, const QRect& part) { owner.setProperty(kKeepClearProperty, part); }

void WindowPlacement::Install(QWidget& window, QWidget& owner, const QString& key) {
    window.installEventFilter(new WindowPlacement(window, owner, key));
}

WindowPlacement::WindowPlacement(QWidget& window, QWidget& owner, const QString& key)
    : QObject(&window), window_(window), owner_(owner), key_(key) {}

bool WindowPlacement::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_) {
        // Framed larger than the owner's frame foretold (a resize handle):
        // the frame arrives without an event of its own, so the first event
        // after it brings the window back onto the screen.
        const QRect frame = window_.frameGeometry();
        if (placed_ && !framed_ && window_.isVisible() && frame != window_.geometry() &&
            frame.contains(window_.geometry())) {
            framed_ = true;
            KeepOnScreen();
        }
        // Show comes before the window is mapped: a move now is where it appears.
        switch (event->type()) {
            case QEvent::Show:
                if (!placed_) Place();
                placed_ = true;
                frame_ = window_.frameGeometry();
                break;
            case QEvent::Resize:
            case QEvent::Move:
                // Grown while it runs: back onto the screen. A move by the
                // user is the user's.
                if (!placed_ || !window_.isVisible()) break;
                if (event->type() == QEvent::Resize) KeepOnScreen();
                frame_ = window_.frameGeometry();
                break;
            case QEvent::Hide:
            case QEvent::Close:
                if (placed_) frame_ = window_.frameGeometry();
                Remember();
                break;
            default: break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void WindowPlacement::KeepOnScreen() {
    const QScreen* screen = window_.screen();
    if (!screen) return;
    const QRect free = screen->availableGeometry();
    const QRect frame = window_.frameGeometry();
    // While the window manager reparents the window, Qt may report a frame
    // that does not hold the window: nothing to judge by yet.
    if (!frame.contains(window_.geometry())) return;
    const QRect inside = Inside(frame, free);
    if (inside.topLeft() != frame.topLeft()) window_.move(inside.topLeft());
}

void WindowPlacement::Place() {
    QScreen* screen = owner_.screen() ? owner_.screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    // The decoration the window manager adds, judged by the owner's.
    // While the window manager reparents the owner Qt may report a frame
    // that does not hold it: then the owner as if it had none.
    const QRect owner = owner_.frameGeometry().contains(owner_.geometry()) ? owner_.frameGeometry() : owner_.geometry();
    const QSize decoration = owner.size() - owner_.size();
    // Placed by the client area: until the window manager has framed the new
    // window, Qt cannot tell a frame position from a client position. Taken
    // before the owner moves: its new place is not known at once.
    const QPoint client = owner_.geometry().topLeft() - owner.topLeft();
    // The owner's frame down to the last control it wants left in view.
    QRect keepClear = owner;
    const QRect part = owner_.property(kKeepClearProperty).toRect();
    if (part.isValid()) keepClear.setBottom(owner_.mapToGlobal(part.bottomLeft()).y());
    const QRect saved = ParseRect(SettingsStore::GetSetting(AppName(), kSection, key_));
    // On the screen it was left on, if that is still there.
    QScreen* savedOn = saved.isEmpty() ? nullptr : QGuiApplication::screenAt(saved.center());
    const QSize least = window_.minimumSizeHint().expandedTo(window_.minimumSize());
    // Nothing says how small it may be: as it is.
    const QSize size = window_.size().expandedTo(least) + decoration;
    const QSize minimum = least.isEmpty() ? size : least + decoration;
    const QRect remembered = QRect(saved.topLeft(), saved.size().expandedTo(minimum));
    const bool keep = savedOn && Allowed(remembered, keepClear, savedOn->availableGeometry());
    const QRect free = (keep ? savedOn : screen)->availableGeometry();
    QRect frame = remembered;
    if (!keep) {
        const Arrangement a = Arrange(free, owner, keepClear, size, minimum);
        // Moved once, now; where the user puts it afterwards is theirs.
        if (a.owner != owner) owner_.move(a.owner.topLeft());
        frame = a.frame;
    }
    window_.setGeometry(QRect(frame.topLeft() + client, frame.size() - decoration));
    // A layout whose height follows its width may have taken more than asked.
    const QRect taken = Inside(QRect(frame.topLeft(), window_.size() + decoration), free);
    if (taken.topLeft() != frame.topLeft()) window_.move(taken.topLeft() + client);
}

void WindowPlacement::Remember() const {
    if (!placed_ || frame_.isEmpty()) return;
    SettingsStore::SaveSetting(
        AppName(), kSection, key_,
        QStringLiteral("%1,%2,%3,%4").arg(frame_.x()).arg(frame_.y()).arg(frame_.width()).arg(frame_.height()));
}

WindowPlacement::~WindowPlacement() { Remember(); }

}  // namespace platform
