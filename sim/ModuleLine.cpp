/*
 * Moves the line's one module slot between present and empty by the clock: a swap request or an
 * expired dwell unplugs the module, and once the gap has passed a new VirtualModule is built from
 * ConfigOf with the next count.
 */
#include "ModuleLine.h"

namespace kv27::sim {

ModuleLine::ModuleLine(ModuleLineConfig config, std::uint16_t firstId, Clock clock)
    : config_(std::move(config)), firstId_(firstId), clock_(std::move(clock)), since_(clock_()) {}

ModuleConfig ModuleLine::ConfigOf(int n) const {
    ModuleConfig c = config_.next;
    // IDs count on from the first: with firstId 100 the third module gets 102.
    c.id = static_cast<std::uint16_t>(firstId_ + n - 1);
    c.keepsOffsets = config_.keepsOffsets.count(n) > 0;
    return c;
}

ModuleLine::Change ModuleLine::Advance(VirtualModule& module) {
    const std::int64_t now = clock_();
    if (present_) {
        const bool dwellOver = config_.dwellMs > 0 && now - since_ >= config_.dwellMs;
        if (!swapAsked_ && !dwellOver) return Change::None;
        swapAsked_ = false;
        module.Unplug();
        present_ = false;
        since_ = now;
        return Change::Removed;
    }
    // A swap asked while the line is empty has nothing to take away.
    swapAsked_ = false;
    if (config_.modules > 0 && count_ >= config_.modules) return Change::None;
    if (now - since_ < config_.gapMs) return Change::None;
    ++count_;
    module = VirtualModule(ConfigOf(count_), clock_);
    present_ = true;
    since_ = now;
    return Change::Plugged;
}

}  // namespace kv27::sim
