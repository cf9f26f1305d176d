// kv27-ctl's requests: one at a time through the link, each failure said
// the one way every command says it.

#include "Program.h"

#include "Values.h"
#include "protocol/RegisterMap.h"

namespace ctl {
namespace {

QString ExceptionName(std::uint8_t code) {
    switch (code) {
        case kv27::kExIllegalFunction: return QStringLiteral("illegal function");
        case kv27::kExIllegalAddress: return QStringLiteral("illegal data address");
        case kv27::kExIllegalValue: return QStringLiteral("illegal data value");
        default: return QStringLiteral("exception");
    }
}

}  // namespace

Exit Program::Say(const Reply& reply, std::uint8_t station) {
    const QString who = QStringLiteral("station %1 on %2").arg(station).arg(PortName());
    switch (reply.code) {
        case Exit::Done: return Exit::Done;
        case Exit::ExceptionReply:
            return Fail(reply.code, QStringLiteral("%1 refused the request: exception %2 (%3)")
                                        .arg(who)
                                        .arg(reply.exceptionCode, 2, 16, QLatin1Char('0'))
                                        .arg(ExceptionName(reply.exceptionCode)));
        case Exit::NoAnswer: return Fail(reply.code, QStringLiteral("no answer from %1").arg(who));
        case Exit::BadReply:
            return Fail(reply.code,
                        QStringLiteral("%1: a reply with a bad CRC, or one that does not answer the request").arg(who));
        case Exit::Failure: return Fail(reply.code, QStringLiteral("interrupted"));
        default: return Fail(Exit::LineLost, QStringLiteral("the line was lost: %1 went away").arg(device_));
    }
}

Reply Program::Call(const Bytes& request) {
    if (interrupted_) return Reply{Exit::Failure, {}, 0, 0, 0};
    return link_->Call(request);
}

std::optional<Bytes> Program::Ask(const Bytes& request, std::uint8_t station, Exit& code) {
    const Reply reply = Call(request);
    code = Say(reply, station);
    if (code != Exit::Done) return std::nullopt;
    return reply.bytes;
}

std::optional<std::uint16_t> Program::AskValue(const Bytes& request, std::uint8_t station, Exit& code) {
    const auto reply = Ask(request, station, code);
    if (!reply) return std::nullopt;
    return kv27::UnsignedAt(*reply, kv27::kSingleValueHigh);
}

std::optional<Program::Temperatures> Program::AskTemperatures(std::uint8_t station, Exit& code, qint64* at) {
    const Reply reply = Call(kv27::ReadAllTemperatures(station));
    if (at) *at = EpochAt(reply.sentAt ? reply.sentAt : platform::GetTickCount());
    code = reply.code;
    // A failure is said by the caller: a watch says it its own way.
    if (code != Exit::Done) return std::nullopt;
    Temperatures t;
    for (int ch = 1; ch <= kv27::kChannelCount; ++ch)
        t[static_cast<std::size_t>(ch - 1)] = kv27::SignedAt(reply.bytes, kv27::ChannelValueHigh(ch));
    return t;
}

std::optional<std::array<std::int16_t, 4>> Program::AskOffsets(std::uint8_t station, Exit& code) {
    const auto reply = Ask(kv27::ReadAllOffsets(station), station, code);
    if (!reply) return std::nullopt;
    std::array<std::int16_t, 4> offsets{};
    for (int ch = 1; ch <= kv27::kChannelCount; ++ch)
        offsets[static_cast<std::size_t>(ch - 1)] = kv27::SignedAt(*reply, kv27::ChannelValueHigh(ch)).value_or(0);
    return offsets;
}

Exit Program::CheckBack(const QString& what, std::uint16_t written, std::uint16_t read) {
    if (written == read) return Exit::Done;
    return Fail(Exit::ReadBackDiffers,
                QStringLiteral("%1: wrote %2, the module reads back %3").arg(what).arg(written).arg(read));
}

}  // namespace ctl
