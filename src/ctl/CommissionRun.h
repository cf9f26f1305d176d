#pragma once

#include "Link.h"
#include "profile/Profile.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace ctl {

// One module's commissioning as one run of the line's sequencer: its
// identity and configuration read, the profile's station checked free,
// the profile written, the restart, the module found again at its new
// settings, and everything read back. Each phase is appended by the step
// before it, from what that step heard; the run stops at the first step
// that fails, as any run does.
class CommissionRun {
public:
    // A module restarting may take this long to answer again, asked every
    // kFindAgainStepMs meanwhile.
    static constexpr int kFindAgainMs = 5000;
    static constexpr int kFindAgainStepMs = 100;

    // The link, the profile and the flag outlive the run; `app` names whose
    // guard values the restart uses.
    CommissionRun(Link& link, const profile::Profile& wanted, std::uint8_t station, QString app,
                  const bool& interrupted);
    CommissionRun(const CommissionRun&) = delete;
    CommissionRun& operator=(const CommissionRun&) = delete;

    // The run's first steps: the rest follow as they are heard.
    std::vector<line::Step> Steps();

    std::optional<std::uint16_t> Id() const { return id_; }
    // The configuration as found, once read whole.
    const std::optional<profile::Profile>& Before() const { return before_; }
    // Another module answered at the profile's station: nothing was written.
    bool Refused() const { return refused_; }
    // The module's last answer after its restart; none before it was asked.
    const std::optional<Reply>& Again() const { return again_; }
    const profile::Profile& After() const { return after_; }
    // Where the module answers, as a message names it: its station until the
    // profile is written, the profile's from the restart on. Read when the
    // run has ended.
    const std::uint8_t& Station() const { return sayAt_; }
    // The address the module answers at: its station, the profile's once
    // that write was answered.
    std::uint8_t AnswersAt() const { return answersAt_; }

private:
    void Check();
    void Write();
    void Restart();
    void FindAgain(int afterMs);
    void ReadBack();

    Link& link_;
    const profile::Profile& wanted_;
    const std::uint8_t station_;
    const QString app_;
    const bool& interrupted_;
    std::optional<std::uint16_t> id_;
    profile::Profile read_;
    std::optional<profile::Profile> before_;
    bool refused_ = false;
    std::uint8_t answersAt_ = 0;
    std::uint8_t sayAt_ = 0;
    platform::Tick restartedAt_ = 0;
    std::optional<Reply> again_;
    profile::Profile after_;
};

}  // namespace ctl
