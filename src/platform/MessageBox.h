#pragma once

#include <QString>

class QObject;

#include <functional>
#include <vector>

namespace platform {

enum class MsgIcon { None, Information };

// A modal message with an OK button; returns when the user closes it. An empty
// title means the application's own title.
void MessageBox(const QString& text, MsgIcon icon = MsgIcon::None, const QString& title = {});

// The same box once the code running now has returned to the event loop: for
// what is said while a reply is being handed out, so that the box's own event
// loop never runs inside the line's delivery. `context` going first drops it.
void MessageBoxLater(QObject* context, const QString& text, MsgIcon icon = MsgIcon::None, const QString& title = {});

// Tests replace the dialog with a recorder; an empty hook restores the dialog.
using MessageBoxHook = std::function<void(const QString& text, MsgIcon icon, const QString& title)>;
void SetMessageBoxHook(MessageBoxHook hook);

// A box asked for while boxes were held.
struct HeldBox {
    QString text;
    MsgIcon icon = MsgIcon::None;
    QString title;
};

// Runs `work` with boxes held: what it asks for is returned instead of shown,
// so that a window made before its showing does not put its warnings up ahead
// of itself. ShowHeld shows them later, in order, as they were asked for.
std::vector<HeldBox> HoldMessageBoxes(const std::function<void()>& work);
void ShowHeld(const std::vector<HeldBox>& boxes);

// A modal question with Yes and No (No the default); true when the user
// answers Yes.
bool Ask(const QString& text, const QString& title = {});

// Tests answer in place of the question; an empty hook restores the dialog.
using AskHook = std::function<bool(const QString& text)>;
void SetAskHook(AskHook hook);

}  // namespace platform
