#include "TestConsole.h"
#include "ConsoleSession.h"

#include "PortPanel.h"
#include "console/frmMain.h"
#include "serial/QtSerialLibrary.h"
#include "serial/cComm.h"
#include "startup/Main.h"

#include <QApplication>

namespace bench {

namespace {
constexpr int kCom = 1;
constexpr int kBaud9600Position = 5;
}  // namespace

ConsoleSession::ConsoleSession(const std::string& device) {
    QApplication::setApplicationName(QString::fromLatin1(kApp));
    settings_.Write(QString::fromLatin1(kApp), {{kCom, device}}, 0, kBaud9600Position);
}

ConsoleSession::~ConsoleSession() {
    delete window_;
    window_ = nullptr;
}

void ConsoleSession::Start(std::function<void(console::frmMain&)> beforeShow, std::function<void()> due) {
    startup::Main([this, beforeShow, due] {
        if (due) due();
        library_ = std::make_unique<serial::QtSerialLibrary>(serial::PortMap::Load(QString::fromLatin1(kApp)));
        window_ = new TestConsole(library_.get());
        if (beforeShow) beforeShow(*window_);
        window_->show();
    });
}

bool ConsoleSession::WaitForWindow(int ms) {
    return WaitUntil([this] { return window_ != nullptr; }, ms);
}

bool ConsoleSession::OpenPort() {
    if (!window_) return false;
    return ::OpenPort(*window_, kCom, QStringLiteral("9600"));
}

}  // namespace bench
