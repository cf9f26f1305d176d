/*
 * Maps exact, case-sensitive codes to languages, so "EN" or "zh-CN" give nullopt.
 */
#include "Language.h"

namespace startup {

std::optional<Language> ParseLanguage(std::string_view code) {
    if (code == "zh") return Language::Chinese;
    if (code == "en") return Language::English;
    return std::nullopt;
}

}  // namespace startup
