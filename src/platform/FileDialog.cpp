#include "FileDialog.h"

#include <QFileDialog>

namespace platform {
namespace {
SaveFileHook& hook() {
    static SaveFileHook h;
    return h;
}
}  // namespace

void SetSaveFileHook(SaveFileHook h) { hook() = std::move(h); }

QString SaveFileName(QWidget* parent, const QString& caption, const QString& suggested, const QString& filter) {
    if (hook()) return hook()(caption, suggested);
    return QFileDialog::getSaveFileName(parent, caption, suggested, filter);
}

}  // namespace platform
