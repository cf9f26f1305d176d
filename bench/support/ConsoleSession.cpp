/*
 * Starts the console the way its own main does, against a private settings file naming the given
 * device, and keeps the main window once it is shown.
 */
#include "TestConsole.h"
#include "ConsoleSession.h"

#include "PortPanel.h"
#include "console/frmMain.h"
#include "startup/LazySerialLibrary.h"
#include "serial/cComm.h"
#include "startup/Main.h"
#include "startup/WindowAhead.h"

#include <QApplication>

namespace bench {

namespace {
constexpr int kCom = 1;
constexpr int kBaud9600Position = 5;
}  // namespace

// settings_ is declared before library_, so XDG_CONFIG_HOME already points at the private folder
// when the library is made.
ConsoleSession::ConsoleSession(const std::string& device)
    : library_(std::make_unique<startup::LazySerialLibrary>(QString::fromLatin1(kApp))) {
    QApplication::setApplicationName(QString::fromLatin1(kApp));
    settings_.Write(QString::fromLatin1(kApp), {{kCom, device}}, 0, kBaud9600Position);
}

ConsoleSession::~ConsoleSession() {
    // window_ is set only once shown; until then ahead_ holds the window.
    delete window_;
    window_ = nullptr;
    ahead_.reset();
}

void ConsoleSession::Start(std::function<void(console::frmMain&)> beforeShow, std::function<void()> due) {
    ahead_ = std::make_unique<startup::WindowAhead>([this, beforeShow]() -> QWidget* {
        auto* made = new TestConsole(&library_->Get());
        if (beforeShow) beforeShow(*made);
        return made;
    });
    // Runs when the splash hands over: due is marked first, then the window made ahead is shown
    // and kept.
    startup::Main([this, due] {
        if (due) due();
        window_ = static_cast<TestConsole*>(ahead_->Show());
    });
    library_->MakeSoon();
    ahead_->MakeIn(startup::WindowAhead::kBehindSplashMs);
}

bool ConsoleSession::WaitForWindow(int ms) {
    return WaitUntil([this] { return window_ != nullptr; }, ms);
}

bool ConsoleSession::OpenPort() {
    // False while the window does not exist yet.
    if (!window_) return false;
    return ::OpenPort(*window_, kCom, QStringLiteral("9600"));
}

}  // namespace bench
