#include "Main.h"

#include "frmSplash.h"

#include <QApplication>
#include <QPointer>

namespace startup {

bool SplashActive = false;

namespace {
QPointer<frmSplash>& liveSplash() {
    static QPointer<frmSplash> splash;
    return splash;
}
}  // namespace

void Main(std::function<void()> showMainWindow) {
    SplashActive = true;
    auto* splash = new frmSplash(std::move(showMainWindow));
    splash->setAttribute(Qt::WA_DeleteOnClose);
    liveSplash() = splash;

    // The splash does not keep the program alive, so closing the main window can
    // end it while the splash is still up (re-activated after 1.5 s); free it then.
    static bool cleanupConnected = false;
    if (!cleanupConnected) {
        cleanupConnected = true;
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [] { delete liveSplash().data(); });
    }

    splash->show();
}

}  // namespace startup
