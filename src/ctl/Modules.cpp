#include "Modules.h"

#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

namespace ctl {
namespace {

// The folder of the running program, whatever it was started as. The
// certificate module is loaded before the application object exists (it
// makes that object), so this cannot ask QCoreApplication.
QString ProgramFolder() { return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath(); }

}  // namespace

bool LoadModule(QLibrary& library, const char* file, std::string& error) {
    const QString folder = ProgramFolder();
    const QString name = QString::fromUtf8(file);
    const QStringList candidates = {folder + QLatin1Char('/') + name,
                                    folder + QStringLiteral("/" KV27_CTL_MODULE_DIR "/") + name};
    // Every symbol bound at load, kept to the module: a module that does not
    // fit fails here, not at its first call.
    library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    error.clear();
    for (const QString& path : candidates) {
        // A file that is not there is said as the loader says it; QLibrary
        // would go on to try other names for it and tell of the last.
        QString why = QStringLiteral("%1: cannot open shared object file: No such file or directory").arg(path);
        if (QFileInfo::exists(path)) {
            library.setFileName(path);
            if (library.load()) return true;
            why = library.errorString();
        }
        // The first reason is the one worth telling: the installed place is the second.
        if (error.empty() || path == candidates.back()) error = why.toStdString();
    }
    return false;
}

}  // namespace ctl
