#include "frmSplash.h"

#include "platform/Brand.h"
#include "Main.h"
#include "ModOpenFile.h"
#include "SplashPicture.h"
#include "platform/Fonts.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace startup {

namespace {
constexpr int kWidth = 801;
constexpr int kHeight = 712;
constexpr double kTextPt = 9;
const QColor kLinkHover(0x00, 0x00, 0xFF);
const QColor kLinkRest(0x00, 0x00, 0x00);

void setTextColor(QLabel* label, const QColor& colour) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}
}  // namespace

frmSplash::frmSplash(std::function<void()> showMainWindow, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), showMainWindow_(std::move(showMainWindow)) {
    setObjectName(QStringLiteral("frmSplash"));
    buildControls();
    connectSignals();
}

frmSplash::~frmSplash() = default;

void frmSplash::buildControls() {
    setFixedSize(kWidth, kHeight);
    if (const QScreen* s = QGuiApplication::primaryScreen()) move(s->geometry().center() - rect().center());

    Frame1 = new QGroupBox(tr("版权信息"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFont(platform::SongFont(kTextPt));
    Frame1->setGeometry(0, 642, 802, 67);
    // Clicks on the frame and its labels are theirs: they must never reach the
    // window, where a click means "dismiss".
    Frame1->setAttribute(Qt::WA_NoMousePropagation);
    Frame1->setMouseTracking(true);

    Label1 = new QLabel(Frame1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFont(platform::SongFont(kTextPt));
    Label1->setGeometry(9, 18, 484, 19);
    Label1->setText(tr("KV27-N 温度变送模块调试软件 %1 %2")
                        .arg(QLatin1String(platform::kMakerName), QLatin1String(platform::kVersion)));

    labURL = new QLabel(Frame1);
    labURL->setObjectName(QStringLiteral("labURL"));
    labURL->setFont(platform::SongFont(kTextPt));
    labURL->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labURL->setText(QLatin1String(platform::kMakerUrl));
    labURL->move(346, 36);
    labURL->adjustSize();
    labURL->setMouseTracking(true);
    setTextColor(labURL, kLinkRest);
}

void frmSplash::connectSignals() {
    Timer1.setInterval(kTickMs);
    connect(&Timer1, &platform::Timer::timeout, this, &frmSplash::Timer1_Timer);
    labURL->installEventFilter(this);
    Frame1->installEventFilter(this);
}

bool frmSplash::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate) Form_Activate();
    return QWidget::event(e);
}

void frmSplash::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // A splash-type window is not always given the focus by the window manager;
    // the first showing counts as an activation so that the count starts anyway.
    if (!e->spontaneous()) Form_Activate();
}

void frmSplash::paintEvent(QPaintEvent*) {
    // Painted for the first showing rather than when made: the splash counts
    // its time from its showing, so the tens of milliseconds the picture takes
    // fall within that time instead of before it, and the picture is there
    // when the window's first contents reach the screen all the same.
    if (picture_.isNull()) picture_ = PaintSplashPicture();
    QPainter p(this);
    p.drawImage(0, 0, picture_);
}

void frmSplash::mousePressEvent(QMouseEvent* e) { pressedOnPicture_ = e->button() == Qt::LeftButton; }

void frmSplash::mouseReleaseEvent(QMouseEvent* e) {
    const bool click = pressedOnPicture_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    pressedOnPicture_ = false;
    if (click) Form_Click();
}

bool frmSplash::eventFilter(QObject* watched, QEvent* e) {
    if (watched == labURL) {
        switch (e->type()) {
            case QEvent::MouseMove:
                setTextColor(labURL, kLinkHover);
                return true;  // the frame underneath would turn it black again
            case QEvent::MouseButtonPress: return true;
            case QEvent::MouseButtonRelease: {
                auto* me = static_cast<QMouseEvent*>(e);
                if (me->button() == Qt::LeftButton && labURL->rect().contains(me->position().toPoint())) labURL_Click();
                return true;
            }
            default: break;
        }
    } else if (watched == Frame1 && e->type() == QEvent::MouseMove) {
        setTextColor(labURL, kLinkRest);
    }
    return QWidget::eventFilter(watched, e);
}

void frmSplash::Form_Activate() {
    // Once the main window is up, bringing the splash forward means the user
    // wants to look at it: it stays until its picture is clicked.
    if (!SplashActive) {
        Timer1.stop();
    } else if (!Timer1.enabled()) {
        Timer1.start();
    }
}

void frmSplash::Timer1_Timer() {
    ++SplashTicks;
    if (SplashTicks == kShowMainTick) showMainOnce();
    if (SplashTicks == kCloseTick) {
        Timer1.stop();
        SplashTicks = 0;
        close();
    }
}

void frmSplash::Form_Click() {
    Timer1.stop();
    // Dismissed before the main window was shown: show it first, or the program
    // would be left with no window at all.
    if (SplashActive) showMainOnce();
    close();
}

void frmSplash::showMainOnce() {
    SplashActive = false;
    if (showMainWindow_) showMainWindow_();
}

void frmSplash::labURL_Click() { ShellOpen(labURL->text(), QString(), kShowNoActivate); }

}  // namespace startup
