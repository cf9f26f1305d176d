#include "cAutoComm.h"

#include "platform/DoEvents.h"
#include "platform/Timer.h"
#include "protocol/Module1.h"
#include "protocol/RegisterMap.h"
#include "protocol/ReplyMatch.h"
#include "serial/cComm.h"

#include <algorithm>

namespace detect {

namespace {

// Rates tried on each port, in this order: the module's own list, less the
// rate that the console does not support.

std::vector<std::int32_t> MakeBaudList() {
    std::vector<std::int32_t> list;
    for (const std::uint32_t rate : kv27::kBaudRates)
        if (rate != kv27::kUnsupportedRate) list.push_back(static_cast<std::int32_t>(rate));
    return list;
}

// One stop bit, no parity: the positions of the window's lists.
constexpr std::int32_t kOneStopBit = 0;
constexpr std::int32_t kNoParity = 0;

}  // namespace

cAutoComm::cAutoComm(QObject* parent) : QObject(parent), BaudList_(MakeBaudList()) {}

cAutoComm::~cAutoComm() = default;

void cAutoComm::InitComm(serial::cComm* oFrmComm, platform::Timer* oFrmTimer, const Bytes& arrSendBuff) {
    Detach();
    if (oFrmComm) oFrmComm->CloseComm();
    if (oFrmTimer) {
        oFrmTimer->stop();
        oFrmTimer->setInterval(kSettleMs);
    }
    oComm = oFrmComm;
    oTimer = oFrmTimer;
    SendFrame = arrSendBuff;
    DetectState_ = Idle;
    ComPort_ = 0;
    BaudIndex = -1;
    if (oComm) connect(oComm, &serial::cComm::OnComm, this, &cAutoComm::OnCommEvent, Qt::DirectConnection);
    if (oTimer) connect(oTimer, &platform::Timer::timeout, this, &cAutoComm::OnTick, Qt::DirectConnection);
}

void cAutoComm::SetPorts(std::int32_t first, std::int32_t last) {
    firstPort_ = first;
    lastPort_ = last;
}

void cAutoComm::StartAutoDetect() {
    DetectState_ = NextTry;
    ComPort_ = 0;
    BaudIndex = -1;
    if (oTimer) oTimer->start();
}

std::string cAutoComm::GetHEXString(std::span<const std::uint8_t> bData) { return kv27::GetHEXString(bData); }

int cAutoComm::AnswerWindowMs(std::size_t count, std::int32_t baudrate) {
    // Every try opens at 8N1.
    return serial::AnswerWindow::Probe().Ms(count, {baudrate, serial::CharBits(false, false)});
}

std::int32_t cAutoComm::Baudrate() const {
    if (BaudIndex < 0 || BaudIndex > LastBaudIndex()) return 0;
    return BaudList_[static_cast<std::size_t>(BaudIndex)];
}

void cAutoComm::OnCommEvent() {
    if (Lost()) return;
    // The end of a burst whose bytes were all taken out as stale: nothing
    // came in that could answer the current try.
    if (oComm->DataLen() == 0) return;
    // Before the first probe has gone out there is nothing to answer: a burst
    // that started before detection must not end it on no port at all.
    if (ComPort_ == 0) return;
    oTimer->restart(kSettleMs);
    DetectState_ = AnswerArrived;
}

void cAutoComm::OnTick() {
    // The owner released the port object: nothing left to drive.
    if (Lost()) {
        Detach();
        return;
    }
    oTimer->stop();
    switch (DetectState_) {
        case NextTry: TryNext(); break;
        case AwaitAnswer: WindowEnded(); break;
        case AnswerArrived: TakeAnswer(); break;
        default: break;
    }
}

void cAutoComm::TryNext() {
    if (BaudIndex == LastBaudIndex() || ComPort_ == 0) {
        BaudIndex = -1;
        ComPort_ = ComPort_ == 0 ? firstPort_ : ComPort_ + 1;
        if (ComPort_ > lastPort_) {
            Finish();
            return;
        }
    }
    ++BaudIndex;
    const std::int32_t port = ComPort_;
    const std::int32_t baud = Baudrate();
    emit StartDetect(port, baud);
    if (Lost()) return;

    oComm->CloseComm();
    // Pending window events run here: the poll, its OnComm and the user's
    // clicks. Closing the window releases the port object meanwhile.
    platform::DoEvents();
    if (Lost()) return;
    const std::int32_t opened = oComm->OpenComm(port, baud, kOneStopBit, kNoParity);

    if (oComm->PortOpen()) {
        // Bytes left from an earlier try would be glued in front of this
        // try's answer: take them out before the probe goes.
        if (oComm->DataLen() > 0) oComm->GetData();
        oComm->SendData(SendFrame);
        platform::DoEvents();
        if (Lost()) return;
        // The port went away while the events ran: the probe is lost, so the
        // try ends as one without an answer.
        if (!oComm->PortOpen()) {
            EndTryAsTimeout();
            return;
        }
        // An OnComm that came in the events above is overwritten here; its
        // bytes still reach the next GetData.
        DetectState_ = AwaitAnswer;
        late_.Reset();
        // A line over the network adds its round trip, and only that.
        oTimer->restart(AnswerWindowMs(SendFrame.size(), baud) + oComm->RoundTripMs());
        return;
    }

    emit EndDetect(port, baud, false);
    // A rate the port object has no code for says nothing about the port: go
    // on with the next rate. A port that will not open is given up.
    if (opened != serial::cComm::BadBaudrate) BaudIndex = LastBaudIndex();
    AfterTry();
}

void cAutoComm::WindowEnded() {
    // An answer whose first bytes came within the window belongs to this try,
    // even when its burst is reported only after the window: wait for the
    // OnComm, which restarts the timer and moves on to state 3.
    if (late_.WaitAgain(oComm->RecvPending())) {
        oTimer->restart(serial::LateBurst::kRecheckMs);
        return;
    }
    EndTryAsTimeout();
}

void cAutoComm::EndTryAsTimeout() {
    const std::int32_t port = ComPort_;
    const std::int32_t baud = Baudrate();
    oComm->CloseComm();
    // What came in during a try without an answer (noise that never fell
    // quiet) is no answer to the next try either.
    if (oComm->DataLen() > 0) oComm->GetData();
    AfterTry();
    emit EndDetect(port, baud, false);
}

bool cAutoComm::IsAnswer(std::span<const std::uint8_t> probe, std::span<const std::uint8_t> burst) {
    // An echoing adapter hands back the probe first: what follows it is the
    // answer. The probe alone, noise, or a talker that never falls quiet is
    // no module.
    const auto reply = kv27::DropLocalEcho(probe, burst);
    if (reply.empty() || !kv27::CheckCRC(reply, reply.size())) return false;
    return !std::equal(reply.begin(), reply.end(), probe.begin(), probe.end());
}

void cAutoComm::TakeAnswer() {
    const Bytes burst = oComm->GetData();
    if (!IsAnswer(SendFrame, burst)) {
        const auto heard = kv27::DropLocalEcho(SendFrame, burst);
        if (!heard.empty() && !kv27::CheckCRC(heard, heard.size())) emit Garbled(ComPort_, Baudrate());
        EndTryAsTimeout();
        return;
    }
    const auto reply = kv27::DropLocalEcho(SendFrame, burst);
    RecvBytes.assign(reply.begin(), reply.end());
    ContinueDetect = false;
    oComm->CloseComm();
    const std::int32_t port = ComPort_;
    const std::int32_t baud = Baudrate();
    emit RecvData(RecvBytes, ContinueDetect);
    emit EndDetect(port, baud, true);
    if (!ContinueDetect) {
        Finish();
        return;
    }
    AfterTry();
}

void cAutoComm::AfterTry() {
    if (Lost()) return;
    oTimer->restart(kNextTryMs);
    DetectState_ = NextTry;
}

void cAutoComm::Finish() {
    if (oTimer) oTimer->stop();
    // The owner gets its port object and timer back untouched by us: a reply
    // to its own requests must not reach this engine before it is deleted.
    Detach();
    emit AllOK();
    // Nothing after this line: the AllOK handler may have released us.
}

void cAutoComm::Detach() {
    if (oComm) disconnect(oComm, nullptr, this, nullptr);
    if (oTimer) disconnect(oTimer, nullptr, this, nullptr);
    oComm = nullptr;
    oTimer = nullptr;
    DetectState_ = Idle;
}

}  // namespace detect
