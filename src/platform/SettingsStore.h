#pragma once

#include <QString>

namespace platform {

// The per-user settings store: one INI file per application,
// <user config dir>/<app>/<app>.ini (XDG_CONFIG_HOME, else ~/.config).
class SettingsStore {
public:
    static QString FilePath(const QString& app);
    static QString GetSetting(const QString& app, const QString& section, const QString& key,
                              const QString& defaultValue = {});
    static void SaveSetting(const QString& app, const QString& section, const QString& key, const QString& value);
    // All keys of a section with their values, in one read of the file.
    static QList<QPair<QString, QString>> GetAllSettings(const QString& app, const QString& section);
};

}  // namespace platform
