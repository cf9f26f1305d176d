#include "MessageBox.h"

#include <QApplication>
#include <QMessageBox>

namespace platform {
namespace {
MessageBoxHook& hook() {
    static MessageBoxHook h;
    return h;
}
}  // namespace

void SetMessageBoxHook(MessageBoxHook h) { hook() = std::move(h); }

void MessageBox(const QString& text, MsgIcon icon, const QString& title) {
    const QString shownTitle = title.isEmpty() ? QApplication::applicationName() : title;
    if (hook()) {
        hook()(text, icon, shownTitle);
        return;
    }
    QMessageBox box(icon == MsgIcon::Information ? QMessageBox::Information : QMessageBox::NoIcon, shownTitle, text,
                    QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

}  // namespace platform
