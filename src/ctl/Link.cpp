#include "Link.h"

#include "line/Exchange.h"
#include "line/Line.h"
#include "protocol/RegisterMap.h"

#include <QEventLoop>

namespace ctl {

Link::Link(line::Line& line, QObject* parent) : QObject(parent), line_(line) {
    connect(&line_.Requests(), &line::Exchange::Lost, this, [this] { lost_ = true; });
}

Reply Link::Call(const Bytes& request) {
    Reply result;
    Bytes frame = kv27::RequestFrame(request);
    // Anything heard against this request that is not its answer: when no
    // answer comes, that is what the line said instead.
    bool misheard = false;
    const auto heard = connect(&line_.Requests(), &line::Exchange::Received, this, [&](const line::Heard& h) {
        if (h.against && h.against->frame == frame &&
            (h.match == kv27::ReplyMatch::Garbled || h.match == kv27::ReplyMatch::Foreign))
            misheard = true;
    });
    QEventLoop loop;
    bool ended = false;
    line::Request r;
    r.frame = frame;
    r.echo = false;
    r.done = [&](line::Outcome outcome, const Bytes& reply, platform::Tick sentAt) {
        ended = true;
        result.bytes = reply;
        result.sentAt = sentAt;
        result.endedAt = platform::GetTickCount();
        switch (outcome) {
            case line::Outcome::Answered: result.code = Exit::Done; break;
            case line::Outcome::Exception:
                result.code = Exit::ExceptionReply;
                result.exceptionCode = reply.size() > 2 ? reply[2] : 0;
                break;
            case line::Outcome::NoAnswer: result.code = misheard ? Exit::BadReply : Exit::NoAnswer; break;
            default: result.code = Exit::LineLost; break;
        }
        loop.quit();
    };
    line_.Requests().Submit(std::move(r));
    if (!ended) loop.exec();
    disconnect(heard);
    return result;
}

}  // namespace ctl
