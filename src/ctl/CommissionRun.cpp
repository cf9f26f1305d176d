#include "CommissionRun.h"

#include "ProfileSteps.h"
#include "line/Guards.h"
#include "platform/TickCount.h"
#include "protocol/RegisterMap.h"

#include <functional>
#include <utility>

namespace ctl {
namespace {

// `then` runs once the last of `steps` has been taken whole (at once when
// there are none): what it appends goes out after that step, and after the
// line has followed the module to new settings.
void Then(std::vector<line::Step>& steps, std::function<void()> then) {
    if (steps.empty()) return then();
    line::Step& last = steps.back();
    last.take = [take = std::move(last.take), then = std::move(then)](const Bytes& reply) {
        if (take && !take(reply)) return false;
        then();
        return true;
    };
}

}  // namespace

CommissionRun::CommissionRun(Link& link, const profile::Profile& wanted, std::uint8_t station, QString app,
                             const bool& interrupted)
    : link_(link),
      wanted_(wanted),
      station_(station),
      app_(std::move(app)),
      interrupted_(interrupted),
      answersAt_(station),
      sayAt_(station) {}

std::vector<line::Step> CommissionRun::Steps() {
    std::vector<line::Step> steps;
    steps.push_back(Link::ValueStep(kv27::ReadId(station_), id_));
    std::vector<line::Step> read = ReadSteps(station_, read_);
    Then(read, [this] {
        before_ = read_;
        Check();
    });
    for (line::Step& s : read) steps.push_back(std::move(s));
    return steps;
}

void CommissionRun::Check() {
    if (*wanted_.station == station_) return Write();
    // Another module at the profile's station would answer with this one.
    line::Step ask = Link::StepOf(kv27::ReadId(*wanted_.station));
    ask.goesOn = true;
    ask.ended = [this](const line::Result& r) {
        if (Link::ReplyOf(r).code != Exit::NoAnswer)
            refused_ = true;
        else
            Write();
    };
    link_.Append(std::move(ask));
}

void CommissionRun::Write() {
    std::vector<line::Step> steps = WriteSteps(wanted_, *before_, station_, answersAt_);
    Then(steps, [this] { Restart(); });
    for (line::Step& s : steps) link_.Append(std::move(s));
}

void CommissionRun::Restart() {
    sayAt_ = answersAt_;
    line::Step restart = Link::StepOf(kv27::Restart(answersAt_, line::RestartGuard(app_)));
    restart.ended = [this](const line::Result& r) {
        if (r.outcome != line::Outcome::Answered) return;
        restartedAt_ = platform::GetTickCount();
        FindAgain(0);
    };
    link_.Append(std::move(restart));
}

void CommissionRun::FindAgain(int afterMs) {
    line::Step ask = Link::StepOf(kv27::ReadId(answersAt_));
    // Silence is expected while the module restarts: asked again until the
    // time is up, and said by the commissioning when it never answered.
    ask.goesOn = true;
    ask.afterMs = afterMs;
    ask.ended = [this](const line::Result& r) {
        again_ = Link::ReplyOf(r);
        if (again_->code == Exit::Done) return ReadBack();
        const bool inTime = platform::GetTickCount() - restartedAt_ < static_cast<platform::Tick>(kFindAgainMs);
        if (again_->code == Exit::NoAnswer && !interrupted_ && inTime) FindAgain(kFindAgainStepMs);
    };
    link_.Append(std::move(ask));
}

void CommissionRun::ReadBack() {
    for (line::Step& s : ReadSteps(answersAt_, after_)) link_.Append(std::move(s));
}

}  // namespace ctl
