#include "PortMap.h"

#include "platform/SettingsStore.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <QSet>

#include <algorithm>

namespace serial {

namespace {

// ttyUSB10 sorts after ttyUSB9: the name's letters first, then its number.
bool NaturalLess(const QString& a, const QString& b) {
    static const QRegularExpression tail(QStringLiteral("^(.*?)(\\d+)$"));
    const auto ma = tail.match(a), mb = tail.match(b);
    if (ma.hasMatch() && mb.hasMatch() && ma.captured(1) == mb.captured(1))
        return ma.captured(2).toULongLong() < mb.captured(2).toULongLong();
    return a < b;
}

QString Canonical(const QString& path) {
    const QString c = QFileInfo(path).canonicalFilePath();
    return c.isEmpty() ? path : c;
}

}  // namespace

int PortMap::ComNumber(const QString& key) {
    // By hand, not by a regular expression: kv27-ctl asks this once per run,
    // and compiling the expression cost more than the rest of its lookup.
    constexpr qsizetype kPrefix = 3, kMostDigits = 3;
    const QString k = key.trimmed();
    if (k.size() <= kPrefix || k.size() > kPrefix + kMostDigits ||
        !k.startsWith(QLatin1String("COM"), Qt::CaseInsensitive))
        return 0;
    int n = 0;
    for (qsizetype i = kPrefix; i < k.size(); ++i) {
        const char16_t c = k[i].unicode();
        if (c < u'0' || c > u'9') return 0;
        n = n * 10 + (c - u'0');
    }
    return n >= kFirst && n <= kLast ? n : 0;
}

PortMap::PortMap(const QMap<int, QString>& configured, const QStringList& systemDevices) {
    QSet<QString> taken;
    for (auto it = configured.begin(); it != configured.end(); ++it) {
        if (it.key() < kFirst || it.key() > kLast || it.value().trimmed().isEmpty()) continue;
        devices_.insert(it.key(), it.value().trimmed());
        // Only to keep a system device from getting a second number: a
        // program given one device path has none, and skips the look-up.
        if (!systemDevices.isEmpty()) taken.insert(Canonical(it.value().trimmed()));
    }
    QStringList rest;
    for (const QString& dev : systemDevices)
        if (!taken.contains(Canonical(dev))) rest.append(dev);
    std::sort(rest.begin(), rest.end(), [](const QString& a, const QString& b) {
        return NaturalLess(QFileInfo(a).fileName(), QFileInfo(b).fileName());
    });
    int n = kFirst;
    for (const QString& dev : rest) {
        while (n <= kLast && devices_.contains(n)) ++n;
        if (n > kLast) break;
        devices_.insert(n, dev);
    }
}

PortMap PortMap::Load(const QString& app) {
#ifdef Q_OS_WIN
    Q_UNUSED(app);
    QMap<int, QString> com;
    for (int n = kFirst; n <= kLast; ++n) com.insert(n, QStringLiteral("COM%1").arg(n));
    return PortMap(com, {});
#else
    QMap<int, QString> configured;
    for (const auto& [key, value] : platform::SettingsStore::GetAllSettings(app, QStringLiteral("Ports"))) {
        const int n = ComNumber(key);
        if (n) configured.insert(n, value);
    }
    QStringList system;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) system.append(info.systemLocation());
    return PortMap(configured, system);
#endif
}

}  // namespace serial
