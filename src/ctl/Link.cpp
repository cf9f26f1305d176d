/*
 * Runs the tool's requests as steps on a line::Sequence that the link creates as its own child, so
 * Qt deletes it with the link. Call wraps one request with StepOf, runs it through Run, which
 * blocks until the sequence ends, and turns the last step's result into a Reply with ReplyOf. Run
 * and Append clear every step's echo flag, and the exchange's Lost signal sets the flag that
 * LineLost reads.
 */
#include "Link.h"

#include "protocol/Mbap.h"

#include "line/Exchange.h"
#include "line/Line.h"
#include "protocol/RegisterMap.h"

namespace ctl {

Link::Link(line::Line& line, QObject* parent)
    : QObject(parent), line_(line), sequence_(new line::Sequence(line, this)) {
    // The link is the connection's context, so the connection ends when the link is destroyed.
    connect(&line_.Exchange(), &line::Exchange::Lost, this, [this] { lost_ = true; });
}

Reply Link::ReplyOf(const line::Result& heard) {
    Reply result;
    result.bytes = heard.reply;
    result.sentAt = heard.sentAt;
    result.endedAt = heard.endedAt;
    switch (heard.outcome) {
        case line::Outcome::Answered: result.code = Exit::Done; break;
        case line::Outcome::Exception:
            result.code = Exit::ExceptionReply;
            // The exception code is the reply's third byte, after station and function: a reply 01
            // 83 02 gives 2, and a shorter reply gives 0.
            result.exceptionCode = heard.reply.size() > 2 ? heard.reply[2] : 0;
            break;
        // Something came back that is not its answer: that is what the line
        // said instead.
        case line::Outcome::Garbled: result.code = Exit::BadReply; break;
        // A gateway's word that its station was silent is no answer too.
        case line::Outcome::NoAnswer:
            // A NoAnswer that carries bytes counts as silence only when they are the gateway's
            // "target silent" reply; any other bytes count as a bad reply.
            result.code =
                heard.reply.empty() || kv27::GatewayTargetSilent(heard.reply) ? Exit::NoAnswer : Exit::BadReply;
            break;
        default: result.code = Exit::LineLost; break;
    }
    return result;
}

line::Step Link::StepOf(const Bytes& request) {
    line::Step step;
    step.request.frame = kv27::RequestFrame(request);
    step.request.echo = false;
    return step;
}

Reply Link::Call(const Bytes& request) {
    std::vector<line::Step> steps;
    steps.push_back(StepOf(request));
    // Only the last step's result is read, and this run has just one step.
    return ReplyOf(Run(std::move(steps)).last);
}

line::SequenceEnd Link::Run(std::vector<line::Step> steps) {
    // Steps built elsewhere may arrive with echo set, so it is cleared on each before the sequence
    // sees them.
    for (line::Step& step : steps) step.request.echo = false;
    return sequence_->Run(std::move(steps));
}

line::Step Link::ValueStep(const Bytes& request, std::optional<std::uint16_t>& into) {
    line::Step step = StepOf(request);
    // The lambda holds a reference to `into`, which is why `into` must outlive the run; false
    // tells the sequence that the reply held no value.
    step.take = [&into](const Bytes& reply) {
        into = kv27::UnsignedAt(reply, kv27::kSingleValueHigh);
        return into.has_value();
    };
    return step;
}

line::Step Link::OffsetsStep(std::uint8_t station, std::array<std::int16_t, kv27::kChannelCount>& into) {
    line::Step step = StepOf(kv27::ReadAllOffsets(station));
    step.take = [&into](const Bytes& reply) {
        // Channels count from 1 and are stored at index ch - 1; the first unreadable channel ends
        // the take with false and leaves the channels before it written.
        for (int ch = 1; ch <= kv27::kChannelCount; ++ch) {
            const auto v = kv27::SignedAt(reply, kv27::ChannelValueHigh(ch));
            if (!v) return false;
            into[static_cast<std::size_t>(ch - 1)] = *v;
        }
        return true;
    };
    return step;
}

void Link::Append(line::Step step) {
    step.request.echo = false;
    sequence_->Append(std::move(step));
}

}  // namespace ctl
