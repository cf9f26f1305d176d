#pragma once

#include "platform/Timer.h"
#include "protocol/Bytes.h"
#include "serial/AnswerWindow.h"
#include "serial/LateBurst.h"
#include "serial/cComm.h"

#include <QObject>
#include <QPointer>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace detect {

// Finds the port and baud rate at which a single module answers. Driven by a
// timer that its owner lends it, it tries COM1 to COM16 (or the ports its owner
// sets), each at every rate of
// BaudList, sends the owner's probe on each try and waits a time proportional
// to the probe's transmission time. Progress goes out as signals, which must
// be connected directly: RecvData hands out references, and the owner decides
// there whether detection goes on after an answer.
//
// Per try: StartDetect, then RecvData when an answer came, then EndDetect;
// once at the end AllOK. After AllOK the engine leaves the port object and the
// timer alone, so the owner may release it from its AllOK handler, provided
// the deletion is deferred (deleteLater): the tick that raised AllOK is still
// on the stack.
class cAutoComm : public QObject {
    Q_OBJECT
public:
    enum State : std::int32_t { Idle = 0, NextTry = 1, AwaitAnswer = 2, AnswerArrived = 3 };

    static constexpr int kFirstPort = 1;
    static constexpr int kLastPort = 16;
    // Timer interval left by InitComm, and the settle time after a burst.
    static constexpr int kSettleMs = 300;
    static constexpr int kNextTryMs = 10;
    // A try waits 4.5 times the probe's time on the wire at 8N1, the format
    // every try opens with: the line's answer-window rule for a probe.
    static constexpr int kMinAnswerWindowMs = serial::AnswerWindow::kProbeMinMs;
    static constexpr int kWindowTimesTenths = serial::AnswerWindow::kProbeTimesTenths;
    // An answer still arriving at the end of its window is waited for by the
    // line's late-burst rule.
    static constexpr int kLateAnswerLimitMs = serial::LateBurst::kLimitMs;

    explicit cAutoComm(QObject* parent = nullptr);
    ~cAutoComm() override;

    void InitComm(serial::cComm* oFrmComm, platform::Timer* oFrmTimer, const Bytes& arrSendBuff);
    // The ports tried, kFirstPort to kLastPort unless set: one port alone
    // when the owner knows where the module is and looks only for its rate.
    void SetPorts(std::int32_t first, std::int32_t last);
    void StartAutoDetect();

    static std::string GetHEXString(std::span<const std::uint8_t> bData);

    // Whether a burst answers the probe: a Modbus frame with a good CRC, after
    // any local echo of the probe, that is not the probe itself.
    static bool IsAnswer(std::span<const std::uint8_t> probe, std::span<const std::uint8_t> burst);

    // round(count × 10 ÷ rate × 4.5 × 1000) ms, ties to even, at least 100 ms:
    // ten bits a character, since every try is 8N1.
    static int AnswerWindowMs(std::size_t count, std::int32_t baudrate);

    std::int32_t ComPort() const { return ComPort_; }
    std::int32_t Baudrate() const;
    const std::vector<std::int32_t>& BaudList() const { return BaudList_; }
    std::int32_t DetectState() const { return DetectState_; }

    // Leaves the port object and the timer alone from now on, also from
    // inside a tick that is waiting in pending events: an owner calls this
    // before it hands the engine to deleteLater.
    void Detach();

signals:
    void StartDetect(int CurCommPort, int CurBaudrate);
    void RecvData(Bytes& outData, bool& isContinue);
    void EndDetect(int CurCommPort, int CurBaudrate, bool isOK);
    // A burst came that is no answer: a bad CRC, most often modules answering
    // the probe at once. The try ends as one without an answer.
    void Garbled(int CurCommPort, int CurBaudrate);
    void AllOK();

private:
    void OnTick();
    void OnCommEvent();
    void TryNext();
    void WindowEnded();
    void TakeAnswer();
    void EndTryAsTimeout();
    void AfterTry();
    void Finish();
    bool Lost() const { return !oComm || !oTimer; }
    int LastBaudIndex() const { return static_cast<int>(BaudList_.size()) - 1; }

    QPointer<serial::cComm> oComm;
    QPointer<platform::Timer> oTimer;
    std::int32_t DetectState_ = Idle;
    std::vector<std::int32_t> BaudList_;
    std::int32_t ComPort_ = 0;
    std::int32_t firstPort_ = kFirstPort;
    std::int32_t lastPort_ = kLastPort;
    std::int32_t BaudIndex = -1;
    Bytes SendFrame;
    Bytes RecvBytes;
    bool ContinueDetect = false;
    serial::LateBurst late_;
};

}  // namespace detect
