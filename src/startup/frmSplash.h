#pragma once

#include "platform/Timer.h"

#include <QImage>
#include <QWidget>

#include <cstdint>
#include <functional>

class QGroupBox;
class QLabel;

namespace startup {

// The start-up window: our picture, the product line and the maker's link.
// It counts 100 ms ticks while SplashActive is set, asks for the main window
// at 1.5 s and closes itself at 2.0 s. It knows the main window only as a
// callback, so it can be shown and tested on its own.
class frmSplash : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTickMs = 100;
    static constexpr int kShowMainTick = 15;
    static constexpr int kCloseTick = 20;

    explicit frmSplash(std::function<void()> showMainWindow, QWidget* parent = nullptr);
    ~frmSplash() override;

    std::int32_t splashTicks() const { return SplashTicks; }
    bool timerRunning() const { return Timer1.enabled(); }

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void buildControls();
    void connectSignals();
    void Form_Activate();
    void Form_Click();
    void Timer1_Timer();
    void labURL_Click();
    void showMainOnce();

    std::function<void()> showMainWindow_;
    QImage picture_;  // made at the first paint
    QGroupBox* Frame1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* labURL = nullptr;
    platform::Timer Timer1;
    std::int32_t SplashTicks = 0;
    bool pressedOnPicture_ = false;
};

}  // namespace startup
