/*
 * Hooks that tie each Timer to the manual clock's timer list, counter and arming sequence.
 */
#pragma once

#include <cstdint>

namespace platform {
class Timer;
namespace detail {

void registerTimer(Timer* t);
void unregisterTimer(Timer* t);
std::uint64_t manualNow64();
std::uint64_t nextArmSeq();

}  // namespace detail
}  // namespace platform
