#pragma once

#include <QObject>
#include <QRect>
#include <QString>

class QWidget;

namespace platform {

// Where an added window (trend, scan, statistics, calibration) opens: where
// the user last left it, else beside its owner; in both cases inside the free
// area of a screen (without the panels), never off it. Without a window
// manager a new window would open at the top left, over the owner; with one
// it may run off a small screen or cover the owner's buttons.
class WindowPlacement : public QObject {
    Q_OBJECT
public:
    static constexpr int kGapPx = 8;

    // Places `window` by Arrange when it is first shown (moving `owner` if
    // the rule says so), keeps it on the screen as it grows and remembers
    // where it is whenever it is hidden (settings section [Windows], key
    // `key`). Lives as long as the window.
    static void Install(QWidget& window, QWidget& owner, const QString& key);
    // A window still open when the program ends is remembered too.
    ~WindowPlacement() override;

    // The part of `owner` (its own coordinates) an added window must leave
    // visible: its controls, where a covered monitor would do no harm. Without
    // it, the whole owner.
    static void SetKeepClear(QWidget& owner, const QRect& part);

    // Where an added window's frame goes inside `free` beside `owner` as it
    // stands (the first part of Arrange's rule):
    //  1. beside `owner`, to its right, else left, below, above, at `size`;
    //  2. else beside it on the side with the most room, shrunk to that room
    //     but not below `minimum`;
    //  3. else the same beside `keepClear` (the owner's frame down to its last
    //     control): over the rest of the owner, never over its controls;
    //  4. else, on a screen too small for that, at `size` where it covers
    //     `keepClear` least. A frame larger than `free` shrinks.
    // Beside a side, the frame lines up with the owner's top (or left) edge
    // and slides along it as far as the screen needs.
    static QRect Beside(const QRect& owner, const QRect& keepClear, QSize size, QSize minimum, const QRect& free);
    // `frame` moved (and where needed shrunk) to lie inside `free`.
    static QRect Inside(QRect frame, const QRect& free);

    // Where an added window goes when it opens, and where its owner stands
    // then (`owner` itself unless it has to move).
    struct Arrangement {
        QRect frame;
        QRect owner;
    };
    // The rule: the added window never covers `keepClear` (the owner's
    // controls) and never shrinks below `minimum`. Beside the owner as it
    // stands; else the owner moves once to the nearer side edge of `free` and
    // the window stands beside it there; else over the owner's monitor below
    // `keepClear` (where it stands, else moved); only a screen too small for
    // any of that leaves the window where it covers the controls least.
    static Arrangement Arrange(const QRect& free, const QRect& owner, const QRect& keepClear, QSize size,
                               QSize minimum);
    // A place remembered from an earlier run that the rule still allows:
    // whole on `free` and off `keepClear`.
    static bool Allowed(const QRect& frame, const QRect& keepClear, const QRect& free);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowPlacement(QWidget& window, QWidget& owner, const QString& key);
    void Place();
    void Remember() const;
    // A window that grows while it runs is brought back onto the screen.
    void KeepOnScreen();

    // Where the window is, followed as it moves: kept from the window's own
    // events, so that it is known even while the window is being destroyed.

    QWidget& window_;
    QWidget& owner_;
    QString key_;
    QRect frame_;
    bool placed_ = false;
    bool framed_ = false;  // by the window manager, since it was placed
};

}  // namespace platform
