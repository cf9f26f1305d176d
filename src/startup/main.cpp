#include "console/frmMain.h"
#include "line/Line.h"
#include "serial/QtSerialLibrary.h"
#include "startup/CommandLine.h"
#include "startup/Main.h"
#include "startup/Translation.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {
constexpr int kExitBadUsage = 2;

int BadUsage(const std::string& reason) {
    std::fprintf(stderr, "kv27-console: %s\nTry 'kv27-console --help'.\n", reason.c_str());
    return kExitBadUsage;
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
    qtArgv.push_back(nullptr);
    int qtArgc = static_cast<int>(qtArgv.size()) - 1;
    // Declared before the application object so that they outlive every
    // window: the line library, and the line on it.
    std::unique_ptr<serial::QtSerialLibrary> library;
    std::unique_ptr<line::Line> line;
    QApplication app(qtArgc, qtArgv.data());
    if (qtArgc > 1) return BadUsage(std::string("unknown option '") + qtArgv[1] + "'");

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
    library = std::make_unique<serial::QtSerialLibrary>(serial::PortMap::Load(QCoreApplication::applicationName()));
    line = std::make_unique<line::Line>(*library);
    startup::Main([&line] {
        auto* window = new console::frmMain(*line);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
    });
    return app.exec();
}
