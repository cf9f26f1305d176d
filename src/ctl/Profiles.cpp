// kv27-ctl save and apply: a module's configuration as a profile file.

#include "Program.h"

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
    std::vector<line::Step> steps;
    for (const profile::Step& step : profile::ReadPlan(station)) {
        line::Step s = Link::StepOf(Bytes(step.frame.begin(), step.frame.end() - 2));
        s.take = [&read, setting = step.setting](const Bytes& reply) {
            return profile::TakeReading(setting, reply, read);
        };
        steps.push_back(std::move(s));
    }
    if (!RunSteps(std::move(steps), station, code)) return std::nullopt;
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

bool Program::WriteProfile(const profile::Profile& wanted, const profile::Profile& current, std::uint8_t& station,
                           Exit& code) {
    profile::PlanOptions plan;
    plan.restart = false;  // after the read-back, when asked for
    std::vector<line::Step> steps;
    std::uint8_t answersAt = station;
    for (const profile::Step& step : profile::WritePlan(wanted, station, &current, plan)) {
        line::Step s = Link::StepOf(Bytes(step.frame.begin(), step.frame.end() - 2));
        s.follows = profile::Follows(step);
        s.ended = [&answersAt, step](const line::Result& r) {
            if (r.outcome == line::Outcome::Answered) answersAt = profile::TargetAfter(step);
        };
        steps.push_back(std::move(s));
    }
    const bool done = RunSteps(std::move(steps), station, code);
    station = answersAt;
    return done;
}

}  // namespace ctl
