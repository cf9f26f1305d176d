#include "LeaseQuery.h"

#include "line/Exchange.h"
#include "platform/Timer.h"
#include "protocol/ReplyMatch.h"
#include "serial/cComm.h"

#include <utility>

namespace calib {

LeaseQuery::LeaseQuery(QObject* parent)
    : QObject(parent), read_(new platform::Timer(this)), deadline_(new platform::Timer(this)) {
    connect(read_, &platform::Timer::timeout, this, &LeaseQuery::OnRead);
    connect(deadline_, &platform::Timer::timeout, this, &LeaseQuery::OnDeadline);
}

LeaseQuery::~LeaseQuery() { End(); }

void LeaseQuery::Begin(serial::cComm& port) {
    port_ = &port;
    port.PausePolling();
    // What the poll gathered before the lease answers nothing asked here.
    if (port.DataLen() > 0) port.GetData();
}

void LeaseQuery::End() {
    read_->stop();
    deadline_->stop();
    done_ = nullptr;
    if (port_) port_->ResumePolling();
    port_ = nullptr;
}

bool LeaseQuery::PortOpen() const { return port_ && port_->PortOpen(); }

bool LeaseQuery::Ask(const Bytes& frame, Done done) {
    if (Busy() || !port_) return false;
    frame_ = frame;
    burst_.clear();
    done_ = std::move(done);
    sendFailed_ = false;
    if (!PortOpen() || !port_->SendData(frame_)) {
        // A port that takes no bytes is as good as lost; a device that has
        // gone is noticed by a read, which lets the line's owner know too.
        sendFailed_ = true;
        if (PortOpen()) port_->ReadNow();
        // Told from the timer like any other outcome, so that the caller's
        // state is whole when it hears it.
        deadline_->restart(1);
        return true;
    }
    emit Sent(frame_);
    read_->restart(kReadMs);
    deadline_->restart(line::Exchange::AnswerDeadlineMs(frame_.size(), port_->Format()));
    return true;
}

void LeaseQuery::OnRead() {
    if (!PortOpen()) {
        Finish(QueryResult::LineLost);
        return;
    }
    const Bytes more = port_->ReadNow();
    if (more.empty()) return;
    burst_.insert(burst_.end(), more.begin(), more.end());
    const auto reply = kv27::DropLocalEcho(frame_, burst_);
    switch (kv27::MatchReply(frame_, reply)) {
        case kv27::ReplyMatch::Answer: Finish(QueryResult::Answer, Bytes(reply.begin(), reply.end())); break;
        case kv27::ReplyMatch::Exception: Finish(QueryResult::Exception, Bytes(reply.begin(), reply.end())); break;
        default: break;  // incomplete, or somebody else's: wait on
    }
}

void LeaseQuery::OnDeadline() { Finish(sendFailed_ || !PortOpen() ? QueryResult::LineLost : QueryResult::NoAnswer); }

void LeaseQuery::Finish(QueryResult result, const Bytes& reply) {
    read_->stop();
    deadline_->stop();
    if (!reply.empty()) emit Heard(reply);
    // Cleared first: the handler may ask the next question.
    Done done = std::exchange(done_, nullptr);
    if (done) done(result, reply);
}

}  // namespace calib
