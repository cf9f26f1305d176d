#include "console/frmMain.h"
#include "line/Line.h"
#include "startup/CommandLine.h"
#include "startup/Display.h"
#include "startup/LazySerialLibrary.h"
#include "startup/FastReplies.h"
#include "startup/Main.h"
#include "startup/Translation.h"
#include "startup/WindowAhead.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {
constexpr int kExitNoDisplay = 1;
constexpr int kExitBadUsage = 2;

int BadUsage(const std::string& reason) {
    std::fprintf(stderr, "kv27-console: %s\nTry 'kv27-console --help'.\n", reason.c_str());
    return kExitBadUsage;
}

QtMessageHandler& qtHandler() {
    static QtMessageHandler handler = nullptr;
    return handler;
}

// Without a display the application object is made only to judge Qt's
// options; what its platform says on the way (runtime folders and the like)
// would bury the one line that matters.
bool& quietStart() {
    static bool quiet = false;
    return quiet;
}

// While the application object is made: Qt ends the program when no platform
// plugin starts (a display named but not reachable), advising a reinstall.
// Say what is wrong instead, after Qt's own lines on why.
void StartMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type != QtFatalMsg) {
        if (!quietStart()) qtHandler()(type, context, message);
        return;
    }
    const char* display = std::getenv("DISPLAY");
    std::fprintf(stderr, "kv27-console: the display could not be opened (DISPLAY=%s)\n", display ? display : "");
    std::_Exit(kExitNoDisplay);
}
}  // namespace

int main(int argc, char** argv) {
    // --help and --version answer before Qt is started, so they need no display.
    std::string error;
    auto commandLine = startup::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!commandLine) return BadUsage(error);
    if (commandLine->options.help) {
        std::fputs(startup::ConsoleHelpText().c_str(), stdout);
        return 0;
    }
    if (commandLine->options.version) {
        std::fputs(startup::ConsoleVersionText().c_str(), stdout);
        return 0;
    }

    // Qt sees only what is not ours and takes out its own options; anything left is unknown.
    std::vector<char*> qtArgv{argv[0]};
    for (auto& arg : commandLine->others) qtArgv.push_back(arg.data());
    // Without a display Qt still judges its own options, on a platform that
    // needs none; the console itself then stops, saying why.
    const bool display = startup::DisplayExpected(commandLine->others);
    char offscreenOption[] = "-platform", offscreen[] = "offscreen";
    if (!display) qtArgv.insert(qtArgv.end(), {offscreenOption, offscreen});
    qtArgv.push_back(nullptr);
    int qtArgc = static_cast<int>(qtArgv.size()) - 1;
    // Made before the application object so that they outlive every window:
    // the line library, and the line on it.
    std::unique_ptr<startup::LazySerialLibrary> library;
    std::unique_ptr<line::Line> line;
    quietStart() = !display;
    qtHandler() = qInstallMessageHandler(StartMessages);
    QApplication app(qtArgc, qtArgv.data());
    qInstallMessageHandler(qtHandler());
    if (qtArgc > 1) return BadUsage(std::string("unknown option '") + qtArgv[1] + "'");
    if (!display) {
        std::fprintf(stderr, "%s\n", startup::NoDisplayText().c_str());
        return kExitNoDisplay;
    }

    // Settings live under the executable's own name.
    QApplication::setApplicationName(QFileInfo(QString::fromLocal8Bit(argv[0])).completeBaseName());
    // Lets a Wayland desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("kv27-console"));
    // Before the first window: the splash and the main window take their texts when made.
    const auto language = startup::ConsoleLanguage(commandLine->options, QApplication::applicationName());
    if (!startup::InstallTranslation(language))
        std::fputs("kv27-console: the English texts could not be loaded; showing Chinese\n", stderr);
    // The one place that picks the real serial ports; the window and
    // everything below it only know the line library's interface.
    library = std::make_unique<startup::LazySerialLibrary>(QCoreApplication::applicationName());
    const bool fast = startup::FastReplies(commandLine->options, QApplication::applicationName());
    // Made behind the splash and shown when it hands over; freed before the application object.
    startup::WindowAhead window([&library, &line, fast]() -> QWidget* {
        // The line is made with the window, once the library is there.
        if (!line) {
            line = std::make_unique<line::Line>(library->Get());
            line->SetFastReplies(fast);
        }
        auto* made = new console::frmMain(*line);
        made->setAttribute(Qt::WA_DeleteOnClose);
        return made;
    });
    startup::Main([&window] { window.Show(); });
    library->MakeSoon();
    window.MakeIn(startup::WindowAhead::kBehindSplashMs);
    return app.exec();
}
