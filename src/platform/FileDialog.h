#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace platform {

// Asks the user where to save a file; returns the chosen path, or an empty
// text when the user cancels. `suggested` is the file name offered first.
QString SaveFileName(QWidget* parent, const QString& caption, const QString& suggested, const QString& filter);

// Tests answer in place of the dialog; an empty hook restores the dialog.
using SaveFileHook = std::function<QString(const QString& caption, const QString& suggested)>;
void SetSaveFileHook(SaveFileHook hook);

// Asks the user which file to open; returns the chosen path, or an empty
// text when the user cancels.
QString OpenFileName(QWidget* parent, const QString& caption, const QString& folder, const QString& filter);

// Tests answer in place of the dialog; an empty hook restores the dialog.
using OpenFileHook = std::function<QString(const QString& caption)>;
void SetOpenFileHook(OpenFileHook hook);

}  // namespace platform
