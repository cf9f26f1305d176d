/*
 * Turns profile plans into the line tool's steps. Each plan frame loses its last two bytes, the
 * CRC, before Link::StepOf makes it a step. Read steps feed every reply into one profile. Write
 * steps follow the module to its new line settings and move the caller's address as answers come
 * in.
 */
#include "ProfileSteps.h"

#include "Link.h"
#include "profile/Profile.h"
#include "profile/WritePlan.h"

namespace ctl {
namespace {

// A plan's frame as the tool's step: the request before its CRC.
line::Step StepFor(const profile::Step& step) { return Link::StepOf(Bytes(step.frame.begin(), step.frame.end() - 2)); }

}  // namespace

std::vector<line::Step> ReadSteps(std::uint8_t station, profile::Profile& into) {
    std::vector<line::Step> steps;
    for (const profile::Step& step : profile::ReadPlan(station)) {
        line::Step s = StepFor(step);
        // `into` is captured by reference, so it must outlive the steps; each step's setting is
        // captured by value.
        s.take = [&into, setting = step.setting](const Bytes& reply) {
            return profile::TakeReading(setting, reply, into);
        };
        steps.push_back(std::move(s));
    }
    return steps;
}

std::vector<line::Step> WriteSteps(const profile::Profile& wanted, const profile::Profile& current,
                                   std::uint8_t station, std::uint8_t& answersAt) {
    profile::PlanOptions plan;
    plan.restart = false;  // after the read-back, when asked for
    // Starts at `station`, so when no step is answered the caller sees the address unchanged.
    answersAt = station;
    std::vector<line::Step> steps;
    for (const profile::Step& step : profile::WritePlan(wanted, station, &current, plan)) {
        line::Step s = StepFor(step);
        s.follows = profile::Follows(step);
        // Only an Answered result moves `answersAt`, to the address TargetAfter gives for that
        // step, so it always holds the last address the module answered to.
        s.ended = [&answersAt, step](const line::Result& r) {
            if (r.outcome == line::Outcome::Answered) answersAt = profile::TargetAfter(step);
        };
        steps.push_back(std::move(s));
    }
    return steps;
}

}  // namespace ctl
