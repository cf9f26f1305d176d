/*
 * Decides whether fast replies are on: the command-line option wins outright, otherwise the
 * settings entry must read exactly 1 once trimmed.
 */
#include "FastReplies.h"

#include "platform/SettingsStore.h"

namespace startup {

bool FastReplies(const ConsoleOptions& options, const QString& app) {
    if (options.fastReplies) return true;
    const QString value =
        platform::SettingsStore::GetSetting(app, QStringLiteral("Config"), QStringLiteral("FastReplies"));
    return value.trimmed() == QLatin1String("1");
}

}  // namespace startup
