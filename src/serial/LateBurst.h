#pragma once

namespace serial {

// An answer that began in time belongs to its request even when its burst
// ends later, so a wait that runs out while bytes are still arriving looks
// again in short steps; but a line that never falls quiet must not hold the
// next request up for ever, so the steps stop after a limit.
class LateBurst {
public:
    static constexpr int kRecheckMs = 50;
    static constexpr int kLimitMs = 1000;

    void Reset() { waitedMs_ = 0; }
    // Whether to look again in kRecheckMs: a burst is still open and the
    // limit is not reached yet.
    bool WaitAgain(bool burstOpen) {
        if (!burstOpen || waitedMs_ >= kLimitMs) return false;
        waitedMs_ += kRecheckMs;
        return true;
    }

private:
    int waitedMs_ = 0;
};

}  // namespace serial
