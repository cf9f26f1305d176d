// kv27-ctl ports: the COM map as the console builds it, each entry with the
// device it stands for.

#include "Ports.h"

#include "platform/SettingsStore.h"
#include "serial/PortMap.h"

#include <QMap>

namespace ctl {
namespace {

// The application name under which both the port map and the "Ports" settings group are looked up,
// so the listing follows the same configuration the console reads.
const QString kApp = QString::fromLatin1(Context::kConsoleApp);

}  // namespace

Exit PortsCommand::Run() {
    const serial::PortMap map = serial::PortMap::Load(kApp);
    QMap<int, QString> configured;
    // Only keys that ComNumber turns into a nonzero number are kept, giving COM number to the
    // configured device text, trimmed so stray spaces do not spoil the match below.
    for (const auto& [key, value] : platform::SettingsStore::GetAllSettings(kApp, QStringLiteral("Ports")))
        if (const int n = serial::PortMap::ComNumber(key)) configured.insert(n, value.trimmed());
    // No devices is not an error: a note, and the command still ends with Exit::Done.
    if (map.Devices().isEmpty()) {
        Note(QStringLiteral("no serial device found"));
        return Exit::Done;
    }
    for (auto it = map.Devices().begin(); it != map.Devices().end(); ++it) {
        // An entry is marked as coming from settings only when the settings name this exact device
        // for this COM number.
        const bool fromSettings = configured.value(it.key()) == it.value();
        if (printer_.Mode() == Format::Json) {
            printer_.Write({{QStringLiteral("port"), QStringLiteral("COM%1").arg(it.key())},
                            {QStringLiteral("device"), it.value()},
                            {QStringLiteral("configured"), fromSettings}});
        } else {
            // COM3, for one, is padded to eight characters ("COM3" and four spaces), so device
            // texts line up in one column.
            printer_.Line(QStringLiteral("COM%1").arg(it.key()).leftJustified(8) + it.value() +
                          (fromSettings ? QStringLiteral("  ([Ports])") : QString()));
        }
    }
    return Exit::Done;
}

}  // namespace ctl
