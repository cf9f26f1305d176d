#include "console/frmMain.h"
#include "startup/Main.h"

#include <QApplication>
#include <QFileInfo>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Settings live under the executable's own name.
    QApplication::setApplicationName(QFileInfo(QString::fromLocal8Bit(argv[0])).completeBaseName());
    // Lets a Wayland desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("kv27-console"));
    startup::Main([] {
        auto* window = new frmMain();
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
    });
    return app.exec();
}
