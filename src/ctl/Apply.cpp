// kv27-ctl apply: a profile file written to the module, read back and compared.

#include "Apply.h"

#include "profile/Profile.h"
#include "profile/ProfileDiff.h"

#include <QDateTime>

namespace ctl {

Exit ApplyCommand::Run() {
    const QString path = QString::fromStdString(o_.file);
    const profile::Profile* wanted = wanted_.get();
    auto station = static_cast<std::uint8_t>(o_.station);
    Exit code = Exit::Done;
    // What the module holds first: only what differs is written, and the
    // line learns whether the adapter echoes before the first write.
    const auto current = AskProfile(station, code);
    if (!current) return code;
    const bool written = WriteProfile(*wanted, *current, station, code);
    forRecord_.applied.station = station;  // records: where the module answers now
    if (!written) return code;
    const auto back = AskProfile(station, code);
    if (!back) return code;
    const auto differences = profile::ProfileDiff::Compare(*wanted, *back);
    forRecord_.applied.read = *back;  // records: what was read back, what differs
    forRecord_.applied.differences = differences;
    Fields fields = Head(station, QDateTime::currentMSecsSinceEpoch());
    fields.emplace_back(QStringLiteral("applied"), path);
    for (auto& field : ProfileFields(*back)) fields.push_back(std::move(field));
    fields.emplace_back(QStringLiteral("differences"), static_cast<int>(differences.size()));
    if (wanted->ChangesLine())
        fields.emplace_back(QStringLiteral("note"),
                            QStringLiteral("the module now answers at station %1, %2 bit/s").arg(station).arg(o_.baud));
    printer_.Write(fields);
    for (const profile::Difference& d : differences) Note(profile::ProfileDiff::Describe(d));
    if (!differences.empty()) return Exit::ReadBackDiffers;
    if (o_.restartAfter) {
        o_.station = station;
        return Guarded(true);
    }
    return Exit::Done;
}

}  // namespace ctl
