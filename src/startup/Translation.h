#pragma once

#include "CommandLine.h"
#include "Language.h"

#include <QString>

namespace startup {

// Puts the console's texts into `language` from now on: every text made after
// this call (the splash, the main window, messages, monitor lines) is in it.
// Chinese removes the translation again and puts Qt's own texts (dialog
// buttons, the file dialog) into Chinese too, where the system has Qt's
// translations. False if the English texts could not be loaded, which leaves
// the console in Chinese.
bool InstallTranslation(Language language);

// [Config] Language of the settings file of `app`: "en" is English; no entry,
// "zh" and anything unknown is Chinese.
Language StoredLanguage(const QString& app);

// --lang when given, else the settings file's choice. Never the system's
// locale: LANG and LC_ALL do not change the console's texts.
Language ConsoleLanguage(const ConsoleOptions& options, const QString& app);

}  // namespace startup
