#include "ProfileRunner.h"

#include "ProfileFile.h"
#include "line/Exchange.h"
#include "line/Line.h"
#include "serial/SerialLibrary.h"
#include "serial/cComm.h"

#include <QPointer>

namespace profile {
namespace {

// The key the file gives the setting, so that a message names it as the file does.
QString Name(Setting setting) {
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

ProfileRunner::ProfileRunner(line::Line& line, QObject* parent) : QObject(parent), line_(line) {}

ProfileRunner::~ProfileRunner() = default;

bool ProfileRunner::Read(std::uint8_t station) {
    if (!Start(Phase::Reading, ReadPlan(station))) return false;
    result_.station = station;
    emit Said(tr("读取配置: 站%1").arg(station));
    Next();
    return true;
}

bool ProfileRunner::Apply(const Profile& wanted, std::uint8_t station, const PlanOptions& options) {
    if (!Start(Phase::Writing, WritePlan(wanted, station, nullptr, options))) return false;
    wanted_ = wanted;
    result_.station = station;
    // A write to every module at once would give them all one address, and
    // nothing can be read back from a broadcast.
    if (station < kv27::kFirstStation || station > kv27::kLastStation) {
        Fail(tr("应用配置需要模块的站地址 (1到247), 不能用 %1").arg(station));
        Finish();
        return true;
    }
    if (const auto bad = ProfileFile::Check(wanted)) {
        Fail(bad->message);
        Finish();
        return true;
    }
    emit Said(tr("应用配置: 站%1, %2个写入").arg(station).arg(steps_.size()));
    Next();
    return true;
}

bool ProfileRunner::Restart(std::uint8_t station, std::uint16_t guard) {
    PlanOptions options;
    options.restart = true;
    options.restartGuard = guard;
    if (!Start(Phase::Restarting, WritePlan(Profile{}, station, nullptr, options))) return false;
    result_.station = station;
    Next();
    return true;
}

bool ProfileRunner::Start(Phase phase, std::vector<Step> steps) {
    if (Busy() || !line_.PortOpen()) return false;
    phase_ = phase;
    steps_ = std::move(steps);
    next_ = 0;
    wanted_ = {};
    result_ = {};
    ++run_;
    return true;
}

void ProfileRunner::Next() {
    if (next_ == steps_.size()) {
        if (phase_ != Phase::Writing) return Finish();
        // Everything written: read it all back where the module now answers.
        phase_ = Phase::ReadingBack;
        steps_ = ReadPlan(result_.station);
        next_ = 0;
        if (steps_.empty()) return Finish();
    }
    const Step step = steps_[next_];
    QPointer<ProfileRunner> self(this);
    const std::uint64_t run = run_;
    line::Request request;
    request.frame = step.frame;
    request.guard = step.guard;
    request.done = [self, run, step](const line::Result& r) {
        if (self && self->run_ == run) self->OnDone(step, r.outcome, r.reply);
    };
    const auto submitted = line_.Requests().Submit(std::move(request));
    if (submitted == line::Exchange::Submitted::PortClosed) {
        Fail(tr("%1: 串口未打开").arg(Doing(step)));
        Finish();
    }
}

void ProfileRunner::OnDone(const Step& step, line::Outcome outcome, const Bytes& reply) {
    switch (outcome) {
        case line::Outcome::Answered: break;
        case line::Outcome::Exception: {
            const QString code = reply.size() > 2 ? QString::number(reply[2], 16).toUpper() : QStringLiteral("?");
            Fail(tr("%1: 模块拒绝 (异常码 %2)").arg(Doing(step), code));
            // Nothing changed on the line: what the module holds now can still be read.
            if (phase_ == Phase::Writing) {
                next_ = steps_.size();
                return Next();
            }
            return Finish();
        }
        case line::Outcome::NoAnswer:
        case line::Outcome::Garbled:
            if (ChangesLine(step)) {
                result_.uncertain = true;
                Fail(tr("%1: 无应答; 模块可能已改用新的设置, 也可能仍是原来的设置").arg(Doing(step)));
                return Finish();
            }
            Fail(tr("%1: 无应答").arg(Doing(step)));
            return Finish();
        default: Fail(tr("%1: 串口已关闭, 未完成").arg(Doing(step))); return Finish();
    }
    if (!step.write && !TakeReading(step.setting, reply, result_.read)) {
        Fail(tr("%1: 读回的值模块不可能有").arg(Doing(step)));
        return Finish();
    }
    if (ChangesLine(step)) {
        result_.lineChanged = true;
        result_.station = TargetAfter(step);
        if (step.setting != Setting::Station && !Follow(step)) return Finish();
    }
    ++next_;
    Next();
}

bool ProfileRunner::Follow(const Step& step) {
    const serial::cComm& port = line_.Port();
    const serial::CommSettings& now = port.Settings();
    auto baud = static_cast<std::uint32_t>(port.Baudrate());
    int stopBits = now.StopBitsCode == serial::SerialLibrary::kStop2 ? 1 : 0;
    int parity = now.ParityCode == serial::SerialLibrary::kParityOdd    ? 1
                 : now.ParityCode == serial::SerialLibrary::kParityEven ? 2
                                                                        : 0;
    switch (step.setting) {
        case Setting::Baud: baud = step.value; break;
        case Setting::StopBits: stopBits = step.value == kv27::kStopBits2Position ? 1 : 0; break;
        case Setting::Parity: parity = static_cast<int>(step.value); break;
        default: return true;
    }
    if (line_.Reopen(static_cast<std::int32_t>(baud), stopBits, parity) != serial::cComm::Opened) {
        Fail(tr("%1: 模块已改用新的设置, 但串口无法以新的设置打开").arg(Doing(step)));
        return false;
    }
    emit Said(tr("串口改用模块的新设置: %1").arg(ProfileFile::BaudText(baud)));
    emit LineFollowed(baud, stopBits, parity);
    return true;
}

void ProfileRunner::Fail(const QString& error) {
    if (result_.error.isEmpty()) result_.error = error;
    emit Said(error);
}

void ProfileRunner::Finish() {
    if (phase_ == Phase::ReadingBack || (phase_ == Phase::Writing && !result_.uncertain && result_.error.isEmpty()))
        result_.differences = ProfileDiff::Compare(wanted_, result_.read);
    result_.ok = result_.error.isEmpty() && result_.differences.empty();
    phase_ = Phase::Idle;
    ++run_;
    const RunResult result = result_;
    emit Finished(result);
}

}  // namespace profile
