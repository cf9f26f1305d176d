/*
 * Reads and writes string settings in one INI file per application under the user's config root.
 * Each call opens its own QSettings on that file, so reads see the file as it stands and each
 * write is synced at once.
 */
#include "SettingsStore.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace platform {
namespace {

QString configRoot() {
    // A non-empty XDG_CONFIG_HOME overrides Qt's generic config location.
    const QByteArray xdg = qgetenv("XDG_CONFIG_HOME");
    if (!xdg.isEmpty()) return QString::fromLocal8Bit(xdg);
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

}  // namespace

QString SettingsStore::FilePath(const QString& app) {
    return configRoot() + QLatin1Char('/') + app + QLatin1Char('/') + app + QStringLiteral(".ini");
}

QString SettingsStore::GetSetting(const QString& app, const QString& section, const QString& key,
                                  const QString& defaultValue) {
    QSettings s(FilePath(app), QSettings::IniFormat);
    // Keys are addressed as section/key: section "Windows" with key "trend" gives "Windows/trend".
    const QVariant v = s.value(section + QLatin1Char('/') + key);
    // A value that is not plain text (a list, say) counts as absent.
    if (!v.isValid() || v.typeId() != QMetaType::QString) return defaultValue;
    return v.toString();
}

void SettingsStore::SaveSetting(const QString& app, const QString& section, const QString& key, const QString& value) {
    // Makes <root>/<app> before writing; mkpath also succeeds when the folder already exists.
    QDir().mkpath(configRoot() + QLatin1Char('/') + app);
    QSettings s(FilePath(app), QSettings::IniFormat);
    s.setValue(section + QLatin1Char('/') + key, value);
    s.sync();
}

QList<QPair<QString, QString>> SettingsStore::GetAllSettings(const QString& app, const QString& section) {
    QSettings s(FilePath(app), QSettings::IniFormat);
    s.beginGroup(section);
    QList<QPair<QString, QString>> out;
    for (const QString& key : s.childKeys()) {
        const QVariant v = s.value(key);
        // Non-string values are skipped, the same rule by which GetSetting treats them as absent.
        if (v.typeId() == QMetaType::QString) out.append({key, v.toString()});
    }
    return out;
}

}  // namespace platform
