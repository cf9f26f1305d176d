// A module's configuration as a profile holds it: read whole, or written in
// the order that cannot strand the module (apply, commission, the records).

#include "Context.h"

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

Fields Context::ProfileFields(const profile::Profile& p) const { return profile::ProfileFile::JsonFields(p); }

std::optional<profile::Profile> Context::AskProfile(std::uint8_t station, Exit& code) {
    profile::Profile read;
    if (!RunSteps(ReadSteps(station, read), station, code)) return std::nullopt;
    return read;
}

bool Context::WriteProfile(const profile::Profile& wanted, const profile::Profile& current, std::uint8_t& station,
                           Exit& code) {
    std::uint8_t answersAt = station;
    const bool done = RunSteps(WriteSteps(wanted, current, station, answersAt), station, code);
    station = answersAt;
    return done;
}

}  // namespace ctl
