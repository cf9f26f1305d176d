#include "WindowPlacement.h"

#include "SettingsStore.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace platform {
namespace {

const QString kSection = QStringLiteral("Windows");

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

QRect WindowPlacement::Beside(const QRect& owner, QSize size, const QRect& free) {
    size = size.boundedTo(free.size());
    const QRect candidates[] = {
        QRect(QPoint(owner.right() + 1 + kGapPx, owner.top()), size),
        QRect(QPoint(owner.left() - kGapPx - size.width(), owner.top()), size),
        QRect(QPoint(owner.left(), owner.bottom() + 1 + kGapPx), size),
        QRect(QPoint(owner.left(), owner.top() - kGapPx - size.height()), size),
    };
    // A side where the whole frame fits beside the owner; a mere slide along
    // the owner's edge (top aligned with it) is still beside it.
    for (const QRect& c : candidates) {
        const QRect inside = Inside(c, free);
        if (!inside.intersects(owner)) return inside;
    }
    QRect best;
    qint64 least = -1;
    for (const QRect& c : candidates) {
        const QRect inside = Inside(c, free);
        const qint64 covered = Overlap(inside, owner);
        if (least < 0 || covered < least) {
            least = covered;
            best = inside;
        }
    }
    return best;
}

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
        frame = Beside(owner_.frameGeometry(), window_.size() + decoration, screen->availableGeometry());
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
