#include "cComm.h"

#include "Global.h"
#include "SerialLibrary.h"
#include "platform/Timer.h"

#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace serial {

QString CharFormatText(const CommSettings& settings) {
    QChar parity = QLatin1Char('N');
    if (settings.ParityCode == SerialLibrary::kParityOdd) parity = QLatin1Char('O');
    if (settings.ParityCode == SerialLibrary::kParityEven) parity = QLatin1Char('E');
    return QStringLiteral("8-%1-%2").arg(parity).arg(settings.StopBitsCode == SerialLibrary::kStop2 ? 2 : 1);
}

namespace {

// Milliseconds per bit, never below one: the base of both write timeouts.
double MsPerBit(long baud) {
    const double t = baud > 0 ? 1000.0 / static_cast<double>(baud) : 1.0;
    return t < 1.0 ? 1.0 : t;
}

constexpr int kFlowHw = 3;
constexpr int kFlowSw = 12;
constexpr std::uint32_t kMinSetupWriteTimeoutMs = 100;

}  // namespace

cComm::cComm(SerialLibrary& library, QObject* parent)
    : QObject(parent), lib_(library), RecvBuf(std::make_unique<std::array<std::uint8_t, kRecvBufSize>>()) {
    RecvBuf->fill(0);
    Global::FillBaudTables();
}

cComm::~cComm() {
    if (oTimer) oTimer->stop();
    CloseComm();
}

void cComm::InitObject(platform::Timer* oFrmTimer) {
    if (oTimer) disconnect(oTimer, nullptr, this, nullptr);
    oTimer = oFrmTimer;
    if (!oTimer) return;
    oTimer->stop();
    oTimer->setInterval(kPollMs);
    connect(oTimer, &platform::Timer::timeout, this, &cComm::Poll);
}

std::int32_t cComm::GetComPortList(std::vector<std::int32_t>& outComPortList) {
    return lib_.GetComPortList(outComPortList);
}

std::int32_t cComm::OpenComm(std::int32_t ComPort, std::int32_t Baudrate, std::int32_t StopBit, std::int32_t Parity) {
    if (settings_.PortOpen) return AlreadyOpen;
    settings_.PortNo = ComPort;
    settings_.BaudCode = static_cast<std::int16_t>(Global::BaudToCode(Baudrate));
    if (StopBit == 0) settings_.StopBitsCode = SerialLibrary::kStop1;
    if (StopBit == 1) settings_.StopBitsCode = SerialLibrary::kStop2;
    if (Parity == 0) settings_.ParityCode = SerialLibrary::kParityNone;
    if (Parity == 1) settings_.ParityCode = SerialLibrary::kParityOdd;
    if (Parity == 2) settings_.ParityCode = SerialLibrary::kParityEven;
    if (settings_.BaudCode == -1) {
        openError_ = SerialLibrary::OpenError::UnsupportedRate;
        return BadBaudrate;
    }

    if (oTimer) oTimer->stop();
    if (lib_.sio_open(settings_.PortNo) == 0 && SetupPort()) {
        settings_.PortOpen = true;
        openError_ = SerialLibrary::OpenError::None;
        if (oTimer && !pollPaused_) oTimer->start();
        return Opened;
    }
    openError_ = lib_.LastOpenError(settings_.PortNo);
    lib_.sio_close(settings_.PortNo);
    return Refused;
}

bool cComm::SetupPort() {
    const int port = settings_.PortNo;
    if (lib_.sio_ioctl(port, settings_.BaudCode,
                       settings_.ParityCode | settings_.DataBitsCode | settings_.StopBitsCode) != 0)
        return false;
    const int flow = (settings_.HwFlow == 1 ? kFlowHw : 0) | (settings_.SwFlow == 1 ? kFlowSw : 0);
    if (lib_.sio_flowctrl(port, flow) != 0) return false;
    if (lib_.sio_DTR(port, settings_.DtrState) != 0) return false;
    if (settings_.HwFlow == 0 && lib_.sio_RTS(port, settings_.RtsState) != 0) return false;

    const long baud = lib_.sio_getbaud(port);
    double w = baud > 0 ? std::nearbyint(1000.0 / static_cast<double>(baud)) : 1.0;
    if (w < 1) w = 1;
    w *= 3;
    const auto timeout = std::max(kMinSetupWriteTimeoutMs, static_cast<std::uint32_t>(w));
    lib_.sio_SetWriteTimeouts(port, timeout);
    // Optional: a port whose driver cannot do it works as it always did.
    if (lowLatency_) lib_.sio_SetLowLatency(port, true);
    return true;
}

void cComm::CloseComm() {
    lib_.sio_close(settings_.PortNo);
    settings_.PortOpen = false;
}

long cComm::Baudrate() const { return Global::CodeToBaud(settings_.BaudCode); }

LineFormat cComm::Format() const {
    return {Baudrate(), CharBits(settings_.ParityCode != SerialLibrary::kParityNone,
                                 settings_.StopBitsCode == SerialLibrary::kStop2)};
}

std::string cComm::DeviceName(std::int32_t port) const { return lib_.DeviceName(port); }

int cComm::RoundTripMs() const { return settings_.PortOpen ? lib_.RoundTripMs(settings_.PortNo) : 0; }

bool cComm::WholeFrames() const { return settings_.PortOpen && lib_.WholeFrames(settings_.PortNo); }

bool cComm::SendData(const Bytes& arrData) {
    const int port = settings_.PortNo;
    std::uint32_t saved = 0;
    const bool haveSaved = lib_.sio_GetWriteTimeouts(port, &saved) == 0;
    // Room for 256 bytes of ten bits at the current rate, twice over.
    const double t = MsPerBit(lib_.sio_getbaud(port));
    lib_.sio_SetWriteTimeouts(port, static_cast<std::uint32_t>(std::nearbyint(t * 256 * 2)));
    const int written =
        lib_.sio_write(port, reinterpret_cast<const char*>(arrData.data()), static_cast<int>(arrData.size()));
    if (haveSaved) lib_.sio_SetWriteTimeouts(port, saved);
    emit OnSend(arrData);
    return written == static_cast<int>(arrData.size());
}

Bytes cComm::GetData() {
    if (DataLen_ == 0) return Bytes{(*RecvBuf)[0]};
    Bytes out(RecvBuf->begin(), RecvBuf->begin() + DataLen_);
    DataLen_ = 0;
    return out;
}

Bytes cComm::ReadNow() {
    if (!settings_.PortOpen) return {};
    const int n = lib_.sio_read(settings_.PortNo, reinterpret_cast<char*>(ReadBuf.data()), kReadBufSize);
    if (n == SerialLibrary::kErrGone) {
        CloseComm();
        emit OnLost();
        return {};
    }
    if (n <= 0) return {};
    return Bytes(ReadBuf.begin(), ReadBuf.begin() + std::min(n, kReadBufSize));
}

void cComm::SetLowLatency(bool on) {
    if (lowLatency_ == on) return;
    lowLatency_ = on;
    if (settings_.PortOpen) lib_.sio_SetLowLatency(settings_.PortNo, on);
}

void cComm::PausePolling() {
    pollPaused_ = true;
    if (oTimer) oTimer->stop();
}

void cComm::ResumePolling() {
    pollPaused_ = false;
    if (oTimer && settings_.PortOpen) oTimer->start();
}

void cComm::Poll() {
    const int n = lib_.sio_read(settings_.PortNo, reinterpret_cast<char*>(ReadBuf.data()), kReadBufSize);
    if (n == SerialLibrary::kErrGone && settings_.PortOpen) {
        // The bytes already in hand stay for GetData; a burst in progress
        // still ends with OnComm on a later tick.
        CloseComm();
        emit OnLost();
        return;
    }
    if (n > 0) {
        // A burst longer than the buffer keeps its first bytes; the rest is
        // dropped rather than written past the end.
        const int room = kRecvBufSize - DataLen_;
        const int kept = std::min(std::min(n, kReadBufSize), room);
        if (kept > 0) std::copy_n(ReadBuf.begin(), kept, RecvBuf->begin() + DataLen_);
        DataLen_ += kept;
        if (RecvIdle) burstStartTick_ = platform::GetTickCount();
        RecvIdle = false;
        LastRecvTick = platform::GetTickCount();
    }
    if (RecvIdle) return;
    // Unsigned subtraction keeps the gap right across the 32-bit wrap.
    const platform::Tick gap = platform::GetTickCount() - LastRecvTick;
    // Polls are due 50 ms apart, but each runs a little late, by a varying
    // amount, and the tick counts whole milliseconds: the second quiet poll
    // often sees 101 ms and would end the burst a poll early, 100 to 150 ms
    // after the last byte. Deciding halfway to the third quiet poll keeps the
    // third the one that ends it; with polls on time nothing changes.
    if (gap > static_cast<platform::Tick>(IdleGapMs + kPollMs / 2)) {
        RecvIdle = true;
        emit OnComm();
    }
}

}  // namespace serial
