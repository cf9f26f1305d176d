#pragma once

#include "line/Sequence.h"

#include <cstdint>
#include <vector>

namespace profile {
struct Profile;
}

namespace ctl {

// The steps that read a module's whole configuration into `into`, which
// must outlive them.
std::vector<line::Step> ReadSteps(std::uint8_t station, profile::Profile& into);

// The steps that write what `wanted` holds and `current` lacks, in the order
// that cannot strand the module, each following the module to its new line
// settings; `answersAt` (which must outlive them) follows its address as
// each step is answered.
std::vector<line::Step> WriteSteps(const profile::Profile& wanted, const profile::Profile& current,
                                   std::uint8_t station, std::uint8_t& answersAt);

}  // namespace ctl
