/*
 * Reads and writes the calibration's settings and the technician's texts in one settings section,
 * by key. Each load checks numbers against their range and falls back to a default. The adjustment
 * limit is bounded by the tolerance just loaded, so LoadSettings' result feeds LoadPointSettings.
 * Saves always write under this program's name, while loads may read another program's.
 */
#include "Stored.h"

#include "platform/SettingsStore.h"

#include <QCoreApplication>

namespace calib {
namespace {

const QString kSection = QStringLiteral("Calibration");

QString Get(const QString& key, const QString& app = {}) {
    const QString& who = app.isEmpty() ? QCoreApplication::applicationName() : app;
    // Text is trimmed, so a value stored with spaces around it still parses and compares.
    return platform::SettingsStore::GetSetting(who, kSection, key).trimmed();
}
void Put(const QString& key, const QString& value) {
    platform::SettingsStore::SaveSetting(QCoreApplication::applicationName(), kSection, key, value);
}

// A stored number within its limits, else the default: a bad entry must not
// stop a calibration nor loosen its rules beyond what the window allows.
int Number(const QString& app, const QString& key, int low, int high, int fallback) {
    bool ok = false;
    const int v = Get(key, app).toInt(&ok);
    // A text that does not parse, e.g. "abc", leaves ok false and gives the fallback, as does "0"
    // for WindowSeconds, below its lowest 5.
    return ok && v >= low && v <= high ? v : fallback;
}

// A stored decimal within its limits, else the fallback.
double Decimal(const QString& app, const QString& key, double low, double high, double fallback) {
    bool ok = false;
    const double v = Get(key, app).toDouble(&ok);
    return ok && v >= low && v <= high ? v : fallback;
}

constexpr double kMaxReferenceC = 5.0;

}  // namespace

CalibSettings LoadSettings(const QString& app) {
    CalibSettings s;
    // Stored in whole seconds: "45" gives a window of 45000 ms; anything outside 5..600 falls back
    // to 30000 ms.
    s.stability.windowMs = 1000 * Number(app, QStringLiteral("WindowSeconds"), kMinWindowS, kMaxWindowS,
                                         StabilitySettings::kDefaultWindowMs / 1000);
    s.stability.spreadTenths =
        Number(app, QStringLiteral("SpreadTenths"), 0, kMaxSettingTenths, StabilitySettings::kDefaultSpreadTenths);
    s.toleranceTenths =
        Number(app, QStringLiteral("ToleranceTenths"), 1, kMaxSettingTenths, CalibSettings::kDefaultToleranceTenths);
    // The limit never beyond the tolerance: a channel outside it must be trimmed.
    constexpr double kUnset = -1;
    // -1 lies below the lowest allowed limit, so it marks an absent or bad entry and leaves the
    // optional empty.
    const double limit = Decimal(app, QStringLiteral("AdjustmentLimit"), 0, s.toleranceTenths / 10.0, kUnset);
    // Degrees to tenths: a stored 0.3 becomes 3; with a tolerance of 5 tenths, a stored 0.8
    // exceeds the 0.5 bound and the limit stays unset.
    if (limit != kUnset) s.adjustmentLimitTenths = 10 * limit;
    return s;
}

void SaveSettings(const CalibSettings& s) {
    // No adjustment limit is written here; SavePointSettings writes it from the point settings.
    Put(QStringLiteral("WindowSeconds"), QString::number(s.stability.windowMs / 1000));
    Put(QStringLiteral("SpreadTenths"), QString::number(s.stability.spreadTenths));
    Put(QStringLiteral("ToleranceTenths"), QString::number(s.toleranceTenths));
}

PointSettings LoadPointSettings(const CalibSettings& settings, const QString& app) {
    PointSettings p;
    p.toleranceTenths = settings.toleranceTenths;
    // The limit never beyond the tolerance: a channel outside it must be trimmed.
    p.limitTenths = settings.adjustmentLimitTenths.value_or(DefaultLimitTenths(settings.toleranceTenths));
    p.budget.referenceExpandedC =
        Decimal(app, QStringLiteral("ReferenceUncertainty"), 0, kMaxReferenceC, BudgetSettings::kDefaultReferenceC);
    // Any text but "guarded", empty included, gives the simple rule; any but "adjustment" gives as
    // left at every point.
    p.budget.rule = Get(QStringLiteral("DecisionRule"), app) == QLatin1String("guarded") ? DecisionRule::Guarded
                                                                                         : DecisionRule::Simple;
    p.asLeftEveryPoint = Get(QStringLiteral("AsLeft"), app) != QLatin1String("adjustment");
    return p;
}

void SavePointSettings(const PointSettings& p) {
    // The limit goes back as degrees, e.g. 3 tenths as "0.3", the form LoadSettings reads.
    Put(QStringLiteral("AdjustmentLimit"), QString::number(p.limitTenths / 10.0));
    Put(QStringLiteral("ReferenceUncertainty"), QString::number(p.budget.referenceExpandedC));
    Put(QStringLiteral("DecisionRule"), RuleName(p.budget.rule));
    Put(QStringLiteral("AsLeft"), p.asLeftEveryPoint ? QStringLiteral("every") : QStringLiteral("adjustment"));
}

Attestation LoadAttestation(const QString& app) {
    // The braces fill Attestation's fields in order, so the keys must keep that order.
    return {Get(QStringLiteral("Technician"), app),
            Get(QStringLiteral("Instrument"), app),
            Get(QStringLiteral("InstrumentCertificate"), app),
            Get(QStringLiteral("Ambient"), app),
            Get(QStringLiteral("Laboratory"), app),
            Get(QStringLiteral("LaboratoryAddress"), app),
            Get(QStringLiteral("Authoriser"), app),
            Get(QStringLiteral("AuthoriserRole"), app)};
}

void SaveAttestation(const Attestation& a) {
    Put(QStringLiteral("Technician"), a.technician);
    Put(QStringLiteral("Instrument"), a.instrument);
    Put(QStringLiteral("InstrumentCertificate"), a.instrumentCertificate);
    Put(QStringLiteral("Ambient"), a.ambient);
    Put(QStringLiteral("Laboratory"), a.laboratory);
    Put(QStringLiteral("LaboratoryAddress"), a.laboratoryAddress);
    Put(QStringLiteral("Authoriser"), a.authoriser);
    Put(QStringLiteral("AuthoriserRole"), a.authoriserRole);
}

// The folder is read only from this program's own settings.
QString LoadFolder() { return Get(QStringLiteral("Folder")); }
void SaveFolder(const QString& folder) { Put(QStringLiteral("Folder"), folder); }

}  // namespace calib
