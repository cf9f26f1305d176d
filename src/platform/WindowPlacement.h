#pragma once

#include <QObject>
#include <QRect>
#include <QString>

class QWidget;

namespace platform {

// Where an added window (trend, scan) opens: where the user last left it,
// else beside its owner; in both cases inside the free area of a screen
// (without the panels), never off it. Without a window manager a new window
// would open at the top left, over the owner; with one it may run off a small
// screen.
class WindowPlacement : public QObject {
    Q_OBJECT
public:
    static constexpr int kGapPx = 8;

    // Places `window` when it is first shown and remembers where it is
    // whenever it is hidden (settings section [Windows], key `key`). Lives as
    // long as the window.
    static void Install(QWidget& window, const QWidget& owner, const QString& key);
    // A window still open when the program ends is remembered too.
    ~WindowPlacement() override;

    // A frame of `size` beside `owner` inside `free`: to its right, else to its
    // left, else below, else above; where none fits, the place that covers
    // the owner least, moved inside `free`. A frame larger than `free` shrinks.
    static QRect Beside(const QRect& owner, QSize size, const QRect& free);
    // `frame` moved (and where needed shrunk) to lie inside `free`.
    static QRect Inside(QRect frame, const QRect& free);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowPlacement(QWidget& window, const QWidget& owner, const QString& key);
    void Place();
    void Remember() const;

    // Where the window is, followed as it moves: kept from the window's own
    // events, so that it is known even while the window is being destroyed.

    QWidget& window_;
    const QWidget& owner_;
    QString key_;
    QRect frame_;
    bool placed_ = false;
};

}  // namespace platform
