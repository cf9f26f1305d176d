#pragma once

#include "SerialLibrary.h"
#include "WireTime.h"
#include "platform/TickCount.h"
#include "protocol/Bytes.h"

#include <QObject>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class Timer;
}

namespace serial {

// Open flag and line settings of the one port a cComm holds.
struct CommSettings {
    bool PortOpen = false;
    std::int32_t PortNo = 1;
    std::int16_t BaudCode = 12;  // 9600
    std::int16_t ParityCode = 0;
    std::int16_t DataBitsCode = 3;  // eight data bits, never changed
    std::int16_t StopBitsCode = 0;
    std::int16_t HwFlow = 0;
    std::int16_t SwFlow = 0;
    std::int16_t DtrState = 1;
    std::int16_t RtsState = 1;
};

// A character's format as a technician writes it: "8-N-1", "8-E-2".
QString CharFormatText(const CommSettings& settings);

// Owns one serial port for its owner: opens and configures it, writes whole
// frames, polls it on the owner's timer, collects incoming bytes and reports
// the end of each burst (a quiet gap) with OnComm. The owner takes the bytes
// with GetData whenever it likes. Events are direct calls: their handlers run
// before SendData or the poll returns.
class cComm : public QObject {
    Q_OBJECT
public:
    enum OpenResult : std::int32_t { Opened = 0, Refused = 1, AlreadyOpen = 2, BadBaudrate = 3 };

    static constexpr int kPollMs = 50;
    static constexpr int kReadBufSize = 1024;
    static constexpr int kRecvBufSize = 20480;
    static constexpr int kMaxPorts = SerialLibrary::kMaxPorts;

    explicit cComm(SerialLibrary& library, QObject* parent = nullptr);
    ~cComm() override;

    void InitObject(platform::Timer* oFrmTimer);
    // The line library's list of ports (SerialLibrary::GetComPortList).
    std::int32_t GetComPortList(std::vector<std::int32_t>& outComPortList);
    std::int32_t OpenComm(std::int32_t ComPort, std::int32_t Baudrate, std::int32_t StopBit, std::int32_t Parity);
    void CloseComm();
    // Whether the whole frame went out. A failed write leaves the port as it
    // is; what to make of it is the owner's call.
    bool SendData(const Bytes& arrData);
    Bytes GetData();
    // What the line holds right now, read past the accumulation buffer and
    // the poll: for an owner that needs finer timing than kPollMs (the station
    // scan). Empty when nothing is there or the port is closed; a vanished
    // device closes the port and raises OnLost, as the poll would.
    Bytes ReadNow();
    // The poll stands still while an owner reads with ReadNow, so the two
    // never share the line's bytes; resuming restarts it on an open port.
    void PausePolling();
    void ResumePolling();
    bool PollingPaused() const { return pollPaused_; }
    // Asks the driver of the open port, and of every port opened later, for
    // bytes as they come (see SerialLibrary::sio_SetLowLatency); a driver
    // without the setting is left as it is.
    void SetLowLatency(bool on);
    bool LowLatency() const { return lowLatency_; }

    std::int32_t DataLen() const { return DataLen_; }
    bool PortOpen() const { return settings_.PortOpen; }
    // Bytes have come in whose burst has not been reported with OnComm yet.
    bool RecvPending() const { return !RecvIdle; }
    const CommSettings& Settings() const { return settings_; }
    // The line rate in bit/s as the last OpenComm set it (9600 before any;
    // 0 after a rate the line library has no code for).
    long Baudrate() const;
    // The rate and the bits of one character as the last OpenComm set them.
    LineFormat Format() const;
    // When the poll first found bytes of the burst now collecting (or the
    // last one reported): the reply's first byte, to the poll's resolution.
    platform::Tick BurstStartedAt() const { return burstStartTick_; }
    // Why the last OpenComm failed, and which device the port number names.
    SerialLibrary::OpenError LastOpenError() const { return openError_; }
    std::string DeviceName(std::int32_t port) const;
    // What the open line adds to an answer's time (a network's round trip).
    int RoundTripMs() const;
    // The open line hands each reply over whole (see SerialLibrary).
    bool WholeFrames() const;

signals:
    void OnComm();
    void OnSend(const Bytes& SendBytes);
    // The device behind the open port has gone; the port is closed already.
    void OnLost();

private:
    bool SetupPort();
    void Poll();

    SerialLibrary& lib_;
    std::array<std::uint8_t, kReadBufSize> ReadBuf{};
    platform::Tick LastRecvTick = 0;
    bool RecvIdle = true;
    std::int32_t IdleGapMs = 100;
    std::unique_ptr<std::array<std::uint8_t, kRecvBufSize>> RecvBuf;
    std::int32_t DataLen_ = 0;
    CommSettings settings_;
    platform::Timer* oTimer = nullptr;
    SerialLibrary::OpenError openError_ = SerialLibrary::OpenError::None;
    bool pollPaused_ = false;
    bool lowLatency_ = false;
    platform::Tick burstStartTick_ = 0;
};

}  // namespace serial
