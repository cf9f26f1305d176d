#pragma once

// The languages the console speaks. Plain C++: the command line parses --lang
// without Qt. Chinese is the console's own language, whatever the system's;
// anything else is a translation chosen on purpose.

#include <optional>
#include <string_view>

namespace startup {

enum class Language { Chinese, English };

// "zh" or "en"; nullopt for anything else.
std::optional<Language> ParseLanguage(std::string_view code);

// The codes ParseLanguage takes, for messages: "zh, en".
inline constexpr char kLanguageCodes[] = "zh, en";

}  // namespace startup
