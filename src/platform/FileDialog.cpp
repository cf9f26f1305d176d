/*
 * Opens Qt's file dialogs unless a test has set a hook. In that case the hook answers from the
 * caption (and the suggested name, for saving) and no dialog is shown. The hooks live in
 * function-local statics set by SetOpenFileHook and SetSaveFileHook.
 */
#include "FileDialog.h"

#include <QFileDialog>

namespace platform {
namespace {
SaveFileHook& hook() {
    static SaveFileHook h;
    return h;
}
OpenFileHook& openHook() {
    static OpenFileHook h;
    return h;
}
}  // namespace

void SetOpenFileHook(OpenFileHook h) { openHook() = std::move(h); }

QString OpenFileName(QWidget* parent, const QString& caption, const QString& folder, const QString& filter) {
    if (openHook()) return openHook()(caption);
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

void SetSaveFileHook(SaveFileHook h) { hook() = std::move(h); }

QString SaveFileName(QWidget* parent, const QString& caption, const QString& suggested, const QString& filter) {
    if (hook()) return hook()(caption, suggested);
    return QFileDialog::getSaveFileName(parent, caption, suggested, filter);
}

}  // namespace platform
