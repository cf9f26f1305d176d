// kv27-ctl's requests: through the link, one request or a run of steps,
// each failure said the one way every command says it.

#include "Session.h"

#include "Values.h"
#include "protocol/Mbap.h"
#include "protocol/Module1.h"
#include "protocol/RegisterMap.h"

namespace ctl {
namespace {

// Maps an exception code to the words printed after it. Any code not listed here becomes plain
// "exception", and Say still prints the number itself.
QString ExceptionName(std::uint8_t code) {
    switch (code) {
        case kv27::kExIllegalFunction: return QStringLiteral("illegal function");
        case kv27::kExIllegalAddress: return QStringLiteral("illegal data address");
        case kv27::kExIllegalValue: return QStringLiteral("illegal data value");
        case kv27::kGatewayPathUnavailable: return QStringLiteral("the gateway has no path to the line");
        default: return QStringLiteral("exception");
    }
}

}  // namespace

// Turns a reply's code into the command's exit status, with one message on standard error through
// Fail. Done prints nothing. Any code not handled here is reported as a lost line, naming device_
// rather than the port name.
Exit Session::Say(const Reply& reply, std::uint8_t station) {
    const QString who = QStringLiteral("station %1 on %2").arg(station).arg(PortName());
    switch (reply.code) {
        case Exit::Done: return Exit::Done;
        case Exit::ExceptionReply:
            // The exception code is printed as two zero-padded hex digits, for example 10 as "0a",
            // followed by its name.
            return Fail(reply.code, QStringLiteral("%1 refused the request: exception %2 (%3)")
                                        .arg(who)
                                        .arg(reply.exceptionCode, 2, 16, QLatin1Char('0'))
                                        .arg(ExceptionName(reply.exceptionCode)));
        case Exit::NoAnswer:
            // When GatewayTargetSilent judges the reply's bytes that way, the message blames the
            // gateway's target and not plain silence.
            if (kv27::GatewayTargetSilent(reply.bytes))
                return Fail(reply.code,
                            QStringLiteral("no answer from %1: the gateway's target did not respond").arg(who));
            return Fail(reply.code, QStringLiteral("no answer from %1").arg(who));
        case Exit::BadReply:
            return Fail(reply.code,
                        QStringLiteral("%1: a reply with a bad CRC, or one that does not answer the request").arg(who));
        // Failure comes from Call or RunSteps after an interrupt, so it is said without naming the
        // station.
        case Exit::Failure: return Fail(reply.code, QStringLiteral("interrupted"));
        default: return Fail(Exit::LineLost, QStringLiteral("the line was lost: %1 went away").arg(device_));
    }
}

Reply Session::Call(const Bytes& request) {
    // Once interrupted, nothing more is sent. The empty Reply carries Exit::Failure, which Say
    // reports as "interrupted".
    if (interrupted_) return Reply{Exit::Failure, {}, 0, 0, 0};
    return link_->Call(request);
}

// Always sets code through Say. It returns the reply's bytes only when the code is Done.
std::optional<Bytes> Session::Ask(const Bytes& request, std::uint8_t station, Exit& code) {
    const Reply reply = Call(request);
    code = Say(reply, station);
    if (code != Exit::Done) return std::nullopt;
    return reply.bytes;
}

// The station is taken by reference so that its value is read only when Say runs after the steps.
bool Session::RunSteps(std::vector<line::Step> steps, const std::uint8_t& station, Exit& code) {
    if (interrupted_) {
        code = Say(Reply{Exit::Failure, {}, 0, 0, 0}, station);
        return false;
    }
    // Reset before each run so that NotFollowed reports this run's reopen, which the follower
    // installed in Open stores in followed_.
    followed_ = Exit::Done;
    const line::SequenceEnd end = link_->Run(std::move(steps));
    switch (end.how) {
        case line::SequenceEnd::How::Done: code = Exit::Done; return true;
        case line::SequenceEnd::How::Stopped: code = Say(Reply{Exit::Failure, {}, 0, 0, 0}, station); return false;
        case line::SequenceEnd::How::NotFollowed: code = followed_; return false;  // said by Open
        case line::SequenceEnd::How::Unreadable:
            code = Fail(Exit::BadReply, QStringLiteral("station %1 reports a value no module can have: %2")
                                            .arg(station)
                                            .arg(QString::fromStdString(kv27::GetHEXString(end.last.reply))));
            return false;
        // Any other end is said from the last step's reply.
        default: code = Say(Link::ReplyOf(end.last), station); return false;
    }
}

std::optional<std::uint16_t> Session::AskValue(const Bytes& request, std::uint8_t station, Exit& code) {
    const auto reply = Ask(request, station, code);
    if (!reply) return std::nullopt;
    // The value is read as unsigned 16 bits at kSingleValueHigh in the reply's bytes.
    return kv27::UnsignedAt(*reply, kv27::kSingleValueHigh);
}

std::optional<Session::Temperatures> Session::AskTemperatures(std::uint8_t station, Exit& code, qint64* at,
                                                              Reply* failed) {
    const Reply reply = Call(kv27::ReadAllTemperatures(station));
    // The reading is stamped at the time the request was sent when the reply records it, and
    // otherwise at the current tick count. Both go through EpochAt.
    if (at) *at = EpochAt(reply.sentAt ? reply.sentAt : platform::GetTickCount());
    code = reply.code;
    // A failure is said by the caller: a watch says it its own way.
    if (code != Exit::Done) {
        // The whole reply is handed back so that the caller can say the failure its own way.
        if (failed) *failed = reply;
        return std::nullopt;
    }
    Temperatures t;
    // Channels are numbered from 1, so channel ch fills entry ch-1.
    for (int ch = 1; ch <= kv27::kChannelCount; ++ch)
        t[static_cast<std::size_t>(ch - 1)] = kv27::SignedAt(reply.bytes, kv27::ChannelValueHigh(ch));
    return t;
}

std::optional<std::array<std::int16_t, kv27::kChannelCount>> Session::AskOffsets(std::uint8_t station, Exit& code) {
    std::array<std::int16_t, kv27::kChannelCount> offsets{};
    std::vector<line::Step> steps;
    // The step writes into offsets while RunSteps executes it. That happens before the array is
    // returned.
    steps.push_back(Link::OffsetsStep(station, offsets));
    if (!RunSteps(std::move(steps), station, code)) return std::nullopt;
    return offsets;
}

Exit Session::CheckBack(const QString& what, std::uint16_t written, std::uint16_t read) {
    // Equal values return Done silently. Otherwise the result is ReadBackDiffers, for example
    // "baud: wrote 3, the module reads back 2".
    if (written == read) return Exit::Done;
    return Fail(Exit::ReadBackDiffers,
                QStringLiteral("%1: wrote %2, the module reads back %3").arg(what).arg(written).arg(read));
}

}  // namespace ctl
