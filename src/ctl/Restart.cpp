// kv27-ctl restart and reset: the guarded writes (apply --restart too).

#include "Restart.h"

#include "line/Guards.h"
#include "protocol/RegisterMap.h"

#include <QDateTime>

namespace ctl {
namespace {

const QString kApp = QString::fromLatin1(Context::kConsoleApp);

}  // namespace

Exit Context::Guarded(bool restart) {
    const auto station = static_cast<std::uint8_t>(o_.station);
    const std::uint16_t guard = restart ? line::RestartGuard(kApp) : line::ResetGuard(kApp);
    Exit code = Exit::Done;
    Fields fields = Head(station, QDateTime::currentMSecsSinceEpoch());
    // One module: its ID first, which also tells whether the adapter echoes,
    // so that the write's own echo is not taken for the module's answer.
    // Station 0 reaches every module, whose answers would collide.
    if (station != kv27::kBroadcastAddress) {
        const auto id = AskValue(kv27::ReadId(station), station, code);
        if (!id) return code;
        fields.emplace_back(QStringLiteral("id"), *id);
        forRecord_.moduleId = *id;  // records: which module
    }
    const Bytes request = restart ? kv27::Restart(station, guard) : kv27::ResetComm(station, guard);
    if (!Ask(request, station, code)) return code;
    fields.emplace_back(QStringLiteral("done"), restart ? QStringLiteral("restart") : QStringLiteral("reset"));
    if (!restart)
        fields.emplace_back(QStringLiteral("note"),
                            QStringLiteral("the module answers at station 1, 9600 bit/s, no parity, 1 stop bit now"));
    printer_.Write(fields);
    return Exit::Done;
}

}  // namespace ctl
