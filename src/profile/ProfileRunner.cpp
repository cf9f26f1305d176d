/*
 * Runs read, apply and restart plans on a module through one line::Sequence, turning each Step
 * into a line::Step. Replies to reads are collected in result_.read. An answered write that
 * changes the line moves result_.station to where the module now answers. A write phase that ends
 * well is followed by a read-back at that station, compared with wanted_ through ProfileDiff.
 * Every run the sequence accepts ends in exactly one Finished carrying the first error and the
 * differences, while Said reports each step of progress and every error.
 */
#include "ProfileRunner.h"

#include "ProfileFile.h"
#include "line/Line.h"
#include "line/Sequence.h"
#include "protocol/Station.h"

namespace profile {
namespace {

// The key the file gives the setting, so that a message names it as the file does.
QString Name(Setting setting) {
    // Gives each setting the key used in messages; Restart is named too.
    switch (setting) {
        case Setting::Station: return QStringLiteral("station");
        case Setting::Baud: return QStringLiteral("baud");
        case Setting::Parity: return QStringLiteral("parity");
        case Setting::StopBits: return QStringLiteral("stop_bits");
        case Setting::Offsets: return QStringLiteral("offsets");
        case Setting::Restart: return QStringLiteral("restart");
    }
    return {};
}

// Only a write to a line setting changes how the module is reached; reads and offset writes never
// do.
bool ChangesLine(const Step& step) {
    return step.write && (step.setting == Setting::Station || step.setting == Setting::Baud ||
                          step.setting == Setting::Parity || step.setting == Setting::StopBits);
}

QString Doing(const Step& step) {
    if (step.setting == Setting::Restart) return QCoreApplication::translate("profile::ProfileRunner", "重启模块");
    return (step.write ? QCoreApplication::translate("profile::ProfileRunner", "写入 %1")
                       : QCoreApplication::translate("profile::ProfileRunner", "读取 %1"))
        .arg(Name(step.setting));
}

}  // namespace

ProfileRunner::ProfileRunner(line::Line& line, QObject* parent)
    : QObject(parent), line_(line), sequence_(new line::Sequence(line, this)) {
    connect(sequence_, &line::Sequence::Followed, this, [this](std::uint32_t baud, int stopBits, int parity) {
        emit Said(tr("串口改用模块的新设置: %1").arg(ProfileFile::BaudText(baud)));
        emit LineFollowed(baud, stopBits, parity);
    });
    connect(sequence_, &line::Sequence::Finished, this, &ProfileRunner::OnFinished);
}

ProfileRunner::~ProfileRunner() = default;

bool ProfileRunner::Read(std::uint8_t station) {
    if (Busy() || !line_.PortOpen()) return false;
    emit Said(tr("读取配置: 站%1").arg(station));
    // A plain read has nothing to compare against, so wanted_ is cleared.
    wanted_ = {};
    return Start(Phase::Reading, ReadPlan(station));
}

bool ProfileRunner::Apply(const Profile& wanted, std::uint8_t station, const PlanOptions& options) {
    if (Busy() || !line_.PortOpen()) return false;
    // A write to every module at once would give them all one address, and
    // nothing can be read back from a broadcast.
    QString refusal;
    if (!kv27::StationAllowed(station, kv27::StationUse::Module))
        refusal = tr("应用配置需要模块的站地址 (%1到%2), 不能用 %3")
                      .arg(kv27::kFirstStation)
                      .arg(kv27::kLastStation)
                      .arg(station);
    else if (const auto bad = ProfileFile::Check(wanted))
        refusal = bad->message;
    // A refused apply sends nothing, yet still returns true and emits Finished with the reason, so
    // callers handle it like a failed run.
    if (!refusal.isEmpty()) {
        result_ = {};
        result_.station = station;
        phase_ = Phase::Writing;
        Fail(refusal);
        Finish();
        return true;
    }
    const std::vector<Step> plan = WritePlan(wanted, station, nullptr, options);
    emit Said(tr("应用配置: 站%1, %2个写入").arg(station).arg(plan.size()));
    wanted_ = wanted;
    return Start(Phase::Writing, plan);
}

bool ProfileRunner::Restart(std::uint8_t station, std::uint16_t guard) {
    PlanOptions options;
    options.restart = true;
    options.restartGuard = guard;
    wanted_ = {};
    return Start(Phase::Restarting, WritePlan(Profile{}, station, nullptr, options));
}

bool ProfileRunner::Start(Phase phase, std::vector<Step> steps) {
    if (Busy() || !line_.PortOpen()) return false;
    // The run's station is the first step's target, or 0 for an empty plan.
    const std::uint8_t station = steps.empty() ? 0 : steps.front().target;
    phase_ = phase;
    steps_ = std::move(steps);
    // A read-back keeps result_ from the write phase, so its error, lineChanged and station carry
    // into the final result.
    if (phase != Phase::ReadingBack) {
        result_ = {};
        result_.station = station;
    }
    std::vector<line::Step> run;
    for (const Step& step : steps_) {
        line::Step s;
        s.request.frame = step.frame;
        s.request.guard = step.guard;
        // Only reads take a reply; TakeReading decodes it into result_.read for the later
        // comparison.
        if (!step.write)
            s.take = [this, setting = step.setting](const Bytes& reply) {
                return TakeReading(setting, reply, result_.read);
            };
        // After an answered line-changing write, result_.station becomes TargetAfter(step), and
        // the read-back is then addressed there.
        s.ended = [this, step](const line::Result& r) {
            if (r.outcome != line::Outcome::Answered || !ChangesLine(step)) return;
            result_.lineChanged = true;
            result_.station = TargetAfter(step);
        };
        s.follows = Follows(step);
        run.push_back(std::move(s));
    }
    // If the sequence refuses to start, the runner returns to Idle and no Finished is emitted.
    if (!sequence_->Start(std::move(run))) {
        phase_ = Phase::Idle;
        return false;
    }
    return true;
}

void ProfileRunner::OnFinished(const line::SequenceEnd& end) {
    if (end.Ok()) {
        if (phase_ != Phase::Writing) return Finish();
        // Everything written: read it all back where the module now answers.
        const std::vector<Step> readBack = ReadPlan(result_.station);
        phase_ = Phase::Idle;
        if (Start(Phase::ReadingBack, readBack)) return;
        // If read-back cannot start, phase_ becomes ReadingBack so Finish still compares, and each
        // wanted setting shows as not read back.
        phase_ = Phase::ReadingBack;
        Fail(tr("%1: 串口未打开").arg(Doing(readBack.front())));
        return Finish();
    }
    // If the step index is out of range, a default Step is used in the message.
    const Step step = end.step < steps_.size() ? steps_[end.step] : Step{};
    switch (end.how) {
        case line::SequenceEnd::How::Unreadable: Fail(tr("%1: 读回的值模块不可能有").arg(Doing(step))); break;
        case line::SequenceEnd::How::NotFollowed:
            Fail(tr("%1: 模块已改用新的设置, 但串口无法以新的设置打开").arg(Doing(step)));
            break;
        default:
            switch (end.last.outcome) {
                case line::Outcome::Exception: {
                    const Bytes& reply = end.last.reply;
                    // The exception code is the reply's third byte in upper-case hex, so 0x0B
                    // shows as B; a shorter reply shows ?.
                    const QString code =
                        reply.size() > 2 ? QString::number(reply[2], 16).toUpper() : QStringLiteral("?");
                    Fail(tr("%1: 模块拒绝 (异常码 %2)").arg(Doing(step), code));
                    // Nothing changed on the line: what the module holds now can still be read.
                    if (phase_ == Phase::Writing) return OnFinished({});
                    break;
                }
                case line::Outcome::NoAnswer:
                case line::Outcome::Garbled:
                    // After no answer to a line-changing write, the module's settings are unknown.
                    // uncertain is set, and Finish then skips the comparison.
                    if (ChangesLine(step)) {
                        result_.uncertain = true;
                        Fail(tr("%1: 无应答; 模块可能已改用新的设置, 也可能仍是原来的设置").arg(Doing(step)));
                    } else {
                        Fail(tr("%1: 无应答").arg(Doing(step)));
                    }
                    break;
                case line::Outcome::NotSent: Fail(tr("%1: 串口未打开").arg(Doing(step))); break;
                default: Fail(tr("%1: 串口已关闭, 未完成").arg(Doing(step))); break;
            }
    }
    Finish();
}

void ProfileRunner::Fail(const QString& error) {
    // Only the first error is kept in the result, but every one is reported through Said.
    if (result_.error.isEmpty()) result_.error = error;
    emit Said(error);
}

void ProfileRunner::Finish() {
    // Comparison runs after a read-back, or for a write phase with no error and no uncertainty. A
    // plain read or a restart leaves differences empty.
    if (phase_ == Phase::ReadingBack || (phase_ == Phase::Writing && !result_.uncertain && result_.error.isEmpty()))
        result_.differences = ProfileDiff::Compare(wanted_, result_.read);
    result_.ok = result_.error.isEmpty() && result_.differences.empty();
    phase_ = Phase::Idle;
    // The copy is what is emitted, so a slot that starts another run and resets result_ does not
    // change the value it received.
    const RunResult result = result_;
    emit Finished(result);
}

}  // namespace profile
