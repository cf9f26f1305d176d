/*
 * Looks up each guard in the [Module] section of the app's settings, one key per guard, through
 * the shared helper Guard.
 */
#include "Guards.h"

#include "platform/SettingsStore.h"
#include "protocol/Module1.h"
#include "protocol/RegisterMap.h"

namespace line {
namespace {

std::uint16_t Guard(const QString& app, const char* key, std::uint16_t fallback) {
    const QString text = platform::SettingsStore::GetSetting(app, QStringLiteral("Module"), QString::fromLatin1(key));
    // Empty or unparsable text yields no value, so the built-in default is returned.
    return kv27::ParseHex16(text.toStdString()).value_or(fallback);
}

}  // namespace

std::uint16_t RestartGuard(const QString& app) { return Guard(app, "RestartGuard", kv27::kDefaultRestartGuard); }
std::uint16_t ResetGuard(const QString& app) { return Guard(app, "ResetGuard", kv27::kDefaultResetGuard); }

}  // namespace line
