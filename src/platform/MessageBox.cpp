#include "MessageBox.h"

#include <QApplication>
#include <QMessageBox>

namespace platform {
namespace {
MessageBoxHook& hook() {
    static MessageBoxHook h;
    return h;
}
AskHook& askHook() {
    static AskHook h;
    return h;
}
}  // namespace

void SetAskHook(AskHook h) { askHook() = std::move(h); }

bool Ask(const QString& text, const QString& title) {
    if (askHook()) return askHook()(text);
    QMessageBox box(QMessageBox::Question, title.isEmpty() ? QApplication::applicationName() : title, text,
                    QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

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
