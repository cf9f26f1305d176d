#include "Stored.h"

#include "platform/SettingsStore.h"

#include <QCoreApplication>

namespace calib {
namespace {

const QString kSection = QStringLiteral("Calibration");

QString Get(const QString& key) {
    return platform::SettingsStore::GetSetting(QCoreApplication::applicationName(), kSection, key).trimmed();
}
void Put(const QString& key, const QString& value) {
    platform::SettingsStore::SaveSetting(QCoreApplication::applicationName(), kSection, key, value);
}

// A stored number within its limits, else the default: a bad entry must not
// stop a calibration nor loosen its rules beyond what the window allows.
int Number(const QString& key, int low, int high, int fallback) {
    bool ok = false;
    const int v = Get(key).toInt(&ok);
    return ok && v >= low && v <= high ? v : fallback;
}

}  // namespace

CalibSettings LoadSettings() {
    CalibSettings s;
    s.stability.windowMs = 1000 * Number(QStringLiteral("WindowSeconds"), kMinWindowS, kMaxWindowS,
                                         StabilitySettings::kDefaultWindowMs / 1000);
    s.stability.spreadTenths =
        Number(QStringLiteral("SpreadTenths"), 0, kMaxSettingTenths, StabilitySettings::kDefaultSpreadTenths);
    s.toleranceTenths =
        Number(QStringLiteral("ToleranceTenths"), 1, kMaxSettingTenths, CalibSettings::kDefaultToleranceTenths);
    return s;
}

void SaveSettings(const CalibSettings& s) {
    Put(QStringLiteral("WindowSeconds"), QString::number(s.stability.windowMs / 1000));
    Put(QStringLiteral("SpreadTenths"), QString::number(s.stability.spreadTenths));
    Put(QStringLiteral("ToleranceTenths"), QString::number(s.toleranceTenths));
}

Attestation LoadAttestation() {
    return {Get(QStringLiteral("Technician")), Get(QStringLiteral("Instrument")),
            Get(QStringLiteral("InstrumentCertificate")), Get(QStringLiteral("Ambient"))};
}

void SaveAttestation(const Attestation& a) {
    Put(QStringLiteral("Technician"), a.technician);
    Put(QStringLiteral("Instrument"), a.instrument);
    Put(QStringLiteral("InstrumentCertificate"), a.instrumentCertificate);
    Put(QStringLiteral("Ambient"), a.ambient);
}

QString LoadFolder() { return Get(QStringLiteral("Folder")); }
void SaveFolder(const QString& folder) { Put(QStringLiteral("Folder"), folder); }

}  // namespace calib
