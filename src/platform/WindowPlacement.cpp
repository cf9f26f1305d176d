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

void WindowPlacement::SetKeepClear(QWidget& owner, const QRect& part) { owner.setProperty(kKeepClearProperty, part); }

void WindowPlacement::Install(QWidget& window, const QWidget& owner, const QString& key) {
    window.installEventFilter(new WindowPlacement(window, owner, key));
}

WindowPlacement::WindowPlacement(QWidget& window, const QWidget& owner, const QString& key)
    : QObject(&window), window_(window), owner_(owner), key_(key) {}

bool WindowPlacement::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_) {
        // Show comes before the window is mapped: a move now is where it appears.
        switch (event->type()) {
            case QEvent::Show:
                if (!placed_) Place();
                placed_ = true;
                frame_ = window_.frameGeometry();
                break;
            case QEvent::Move:
            case QEvent::Resize:
                if (placed_ && window_.isVisible()) frame_ = window_.frameGeometry();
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

void WindowPlacement::Place() {
    QScreen* screen = owner_.screen() ? owner_.screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    // The decoration the window manager adds, judged by the owner's.
    const QSize decoration = owner_.frameGeometry().size() - owner_.size();
    const QRect saved = ParseRect(SettingsStore::GetSetting(AppName(), kSection, key_));
    QRect frame;
    if (!saved.isEmpty()) {
        // On the screen it was left on, if that is still there; pulled inside it.
        QScreen* at = QGuiApplication::screenAt(saved.center());
        frame = Inside(saved, (at ? at : screen)->availableGeometry());
    } else {
        const QRect owner = owner_.frameGeometry();
        // The owner's frame down to the last control it wants left in view.
        QRect keepClear = owner;
        const QRect part = owner_.property(kKeepClearProperty).toRect();
        if (part.isValid()) keepClear.setBottom(owner_.mapToGlobal(part.bottomLeft()).y());
        QSize minimum = window_.minimumSizeHint().expandedTo(window_.minimumSize());
        if (minimum.isEmpty()) minimum = window_.size();  // nothing says how small it may be: as it is
        frame =
            Beside(owner, keepClear, window_.size() + decoration, minimum + decoration, screen->availableGeometry());
    }
    window_.resize(frame.size() - decoration);
    window_.move(frame.topLeft());
}

void WindowPlacement::Remember() const {
    if (!placed_ || frame_.isEmpty()) return;
    SettingsStore::SaveSetting(
        AppName(), kSection, key_,
        QStringLiteral("%1,%2,%3,%4").arg(frame_.x()).arg(frame_.y()).arg(frame_.width()).arg(frame_.height()));
}

WindowPlacement::~WindowPlacement() { Remember(); }

}  // namespace platform
