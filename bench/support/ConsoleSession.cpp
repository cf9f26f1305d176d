#include "ConsoleSession.h"

#include "console/frmMain.h"
#include "serial/QtSerialLibrary.h"
#include "serial/cComm.h"
#include "startup/Main.h"

#include <QApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>

namespace bench {

namespace {
constexpr int kBaud9600Position = 5;
}

ConsoleSession::ConsoleSession(const std::string& device) {
    QApplication::setApplicationName(QString::fromLatin1(kApp));
    settings_.Write(QString::fromLatin1(kApp), {{1, device}}, 0, kBaud9600Position);
}

ConsoleSession::~ConsoleSession() {
    delete window_;
    window_ = nullptr;
}

void ConsoleSession::Start(std::function<void(frmMain&)> beforeShow, std::function<void()> due) {
    startup::Main([this, beforeShow, due] {
        if (due) due();
        library_ = std::make_unique<QtSerialLibrary>(PortMapFromSettings(QString::fromLatin1(kApp)));
        window_ = new frmMain(library_.get());
        if (beforeShow) beforeShow(*window_);
        window_->show();
    });
}

bool ConsoleSession::WaitForWindow(int ms) {
    return WaitUntil([this] { return window_ != nullptr; }, ms);
}

bool ConsoleSession::OpenPort() {
    if (!window_) return false;
    window_->Ui().Button("cmdOpenPort")->click();
    return window_->Comm().PortOpen();
}

void RunEventLoopFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace bench
