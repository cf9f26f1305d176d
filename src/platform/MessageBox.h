#pragma once

#include <QString>

#include <functional>

namespace platform {

enum class MsgIcon { None, Information };

// A modal message with an OK button; returns when the user closes it. An empty
// title means the application's own title.
void MessageBox(const QString& text, MsgIcon icon = MsgIcon::None, const QString& title = {});

// Tests replace the dialog with a recorder; an empty hook restores the dialog.
using MessageBoxHook = std::function<void(const QString& text, MsgIcon icon, const QString& title)>;
void SetMessageBoxHook(MessageBoxHook hook);

// A modal question with Yes and No (No the default); true when the user
// answers Yes.
bool Ask(const QString& text, const QString& title = {});

// Tests answer in place of the question; an empty hook restores the dialog.
using AskHook = std::function<bool(const QString& text)>;
void SetAskHook(AskHook hook);

}  // namespace platform
