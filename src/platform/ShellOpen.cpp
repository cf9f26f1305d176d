#include "ShellOpen.h"

#include <QDesktopServices>
#include <QUrl>

namespace platform {
namespace {
ShellOpenHook& hook() {
    static ShellOpenHook h;
    return h;
}
}  // namespace

void SetShellOpenHook(ShellOpenHook h) { hook() = std::move(h); }

void ShellOpen(const QString& file, const QString& directory, int showCommand) {
    if (hook()) {
        hook()(file, directory, showCommand);
        return;
    }
    // Only web addresses are handed to the desktop: text that merely looks like
    // a command or a path is never run.
    const QUrl url = QUrl::fromUserInput(file);
    if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) QDesktopServices::openUrl(url);
}

}  // namespace platform
