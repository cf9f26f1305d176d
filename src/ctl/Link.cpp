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
    QEventLoop loop;
    bool ended = false;
    line::Request r;
    r.frame = kv27::RequestFrame(request);
    r.echo = false;
    r.done = [&](const line::Result& heard) {
        ended = true;
        result.bytes = heard.reply;
        result.sentAt = heard.sentAt;
        result.endedAt = heard.endedAt;
        switch (heard.outcome) {
            case line::Outcome::Answered: result.code = Exit::Done; break;
            case line::Outcome::Exception:
                result.code = Exit::ExceptionReply;
                result.exceptionCode = heard.reply.size() > 2 ? heard.reply[2] : 0;
                break;
            // Something came back that is not its answer: that is what the
            // line said instead.
            case line::Outcome::Garbled: result.code = Exit::BadReply; break;
            case line::Outcome::NoAnswer: result.code = heard.reply.empty() ? Exit::NoAnswer : Exit::BadReply; break;
            default: result.code = Exit::LineLost; break;
        }
        loop.quit();
    };
    line_.Requests().Submit(std::move(r));
    if (!ended) loop.exec();
    return result;
}

}  // namespace ctl
