// kv27-ctl save and apply: a module's configuration as a profile file.

#include "Program.h"

#include "ProfileSteps.h"
#include "Values.h"
#include "profile/Profile.h"
#include "profile/ProfileDiff.h"
#include "profile/ProfileFile.h"
#include "profile/WritePlan.h"
#include "protocol/Module1.h"
#include "protocol/RegisterMap.h"

#include <QDateTime>

namespace ctl {

Fields Program::ProfileFields(const profile::Profile& p) const { return profile::ProfileFile::JsonFields(p); }

std::optional<profile::Profile> Program::AskProfile(std::uint8_t station, Exit& code) {
    profile::Profile read;
    if (!RunSteps(ReadSteps(station, read), station, code)) return std::nullopt;
    return read;
}

Exit Program::Save() {
    const auto station = static_cast<std::uint8_t>(o_.station);
    Exit code = Exit::Done;
    const auto read = AskProfile(station, code);
    if (!read) return code;
    profile::FileError error;
    const QString path = QString::fromStdString(o_.file);
    if (!profile::ProfileFile::Save(path, *read, error)) return Fail(Exit::Failure, error.message);
    Fields fields = Head(station, QDateTime::currentMSecsSinceEpoch());
    fields.emplace_back(QStringLiteral("saved"), path);
    for (auto& field : ProfileFields(*read)) fields.push_back(std::move(field));
    printer_.Write(fields);
    return Exit::Done;
}

Exit Program::Apply() {
    const QString path = QString::fromStdString(o_.file);
    const profile::Profile* wanted = wanted_.get();
    auto station = static_cast<std::uint8_t>(o_.station);
    Exit code = Exit::Done;
    // What the module holds first: only what differs is written, and the
    // line learns whether the adapter echoes before the first write.
    const auto current = AskProfile(station, code);
    if (!current) return code;
    if (!WriteProfile(*wanted, *current, station, code)) return code;
    const auto back = AskProfile(station, code);
    if (!back) return code;
    const auto differences = profile::ProfileDiff::Compare(*wanted, *back);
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

bool Program::WriteProfile(const profile::Profile& wanted, const profile::Profile& current, std::uint8_t& station,
                           Exit& code) {
    std::uint8_t answersAt = station;
    const bool done = RunSteps(WriteSteps(wanted, current, station, answersAt), station, code);
    station = answersAt;
    return done;
}

}  // namespace ctl
