// A module's configuration as a profile holds it: read whole, or written in
// the order that cannot strand the module (apply, commission, the records).

#include "Context.h"

#include "Values.h"
#include "profile/Profile.h"
#include "profile/ProfileDiff.h"
#include "profile/ProfileFile.h"
#include "profile/WritePlan.h"
#include "protocol/Module1.h"
#include "protocol/RegisterMap.h"

#include <QDateTime>

namespace ctl {

Fields Context::ProfileFields(const profile::Profile& p) const { return profile::ProfileFile::JsonFields(p); }

std::optional<profile::Profile> Context::AskProfile(std::uint8_t station, Exit& code) {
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

bool Context::WriteProfile(const profile::Profile& wanted, const profile::Profile& current, std::uint8_t& station,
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
