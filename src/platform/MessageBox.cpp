/*
 * Shows modal messages and Yes/No questions, or hands them to a test hook when one is set. While
 * HoldMessageBoxes runs, MessageBox appends each request to the held vector instead of showing it,
 * and ShowHeld later replays those requests through MessageBox. MessageBoxLater defers a box to
 * the event loop with a zero-delay single shot.
 */
#include "MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <utility>

namespace platform {
namespace {
MessageBoxHook& hook() {
    static MessageBoxHook h;
    return h;
}

// Where boxes go while they are held; none while they are not.
std::vector<HeldBox>*& holder() {
    static std::vector<HeldBox>* h = nullptr;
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

void MessageBoxLater(QObject* context, const QString& text, MsgIcon icon, const QString& title) {
    // Text, icon and title are copied into the lambda, so the caller's strings need not outlive
    // this call.
    QTimer::singleShot(0, context, [text, icon, title] { MessageBox(text, icon, title); });
}

void MessageBox(const QString& text, MsgIcon icon, const QString& title) {
    // Holding comes before the hook, so a held box reaches neither the recorder nor the screen
    // until ShowHeld.
    if (std::vector<HeldBox>* held = holder()) {
        held->push_back({text, icon, title});
        return;
    }
    const QString shownTitle = title.isEmpty() ? QApplication::applicationName() : title;
    if (hook()) {
        hook()(text, icon, shownTitle);
        return;
    }
    QMessageBox box(icon == MsgIcon::Information ? QMessageBox::Information : QMessageBox::NoIcon, shownTitle, text,
                    QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

std::vector<HeldBox> HoldMessageBoxes(const std::function<void()>& work) {
    std::vector<HeldBox> held;
    struct Restore {
        std::vector<HeldBox>* outer;
        ~Restore() { holder() = outer; }
    } restore{std::exchange(holder(), &held)};
    work();
    return held;
}

void ShowHeld(const std::vector<HeldBox>& boxes) {
    for (const HeldBox& box : boxes) MessageBox(box.text, box.icon, box.title);
}

}  // namespace platform
