#pragma once

#include "NetPort.h"
#include "RoundTrip.h"
#include "serial/SerialLibrary.h"

#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>

namespace net {

// The round trip `app`'s settings set for network lines ([Network] DelayMs),
// or none: measured as each connects. A value out of range counts as none.
std::optional<int> ConfiguredRoundTripMs(const QString& app);

// The line library with lines over the network beside the serial ports: a
// port number whose name is a network address (rtu+tcp://, tcp://,
// rfc2217://) is served here, every other one by the local library. Above
// this nothing tells the two apart: a connection that drops is a device that
// went away, a far side that cannot be reached is a port that did not open.
// A network line is listed by its address, without connecting to it.
class NetworkLibrary : public serial::SerialLibrary {
public:
    // `roundTripMs`: what a network line adds to an answer's time instead of
    // the round trip measured as it connects.
    explicit NetworkLibrary(serial::SerialLibrary& local, std::optional<int> roundTripMs = {});
    ~NetworkLibrary() override;

    int sio_open(int port) override;
    int sio_close(int port) override;
    int sio_ioctl(int port, int baudCode, int mode) override;
    int sio_flowctrl(int port, int mode) override;
    int sio_DTR(int port, int level) override;
    int sio_RTS(int port, int level) override;
    long sio_getbaud(int port) override;
    int sio_read(int port, char* buf, int len) override;
    int sio_write(int port, const char* buf, int len) override;
    int sio_GetWriteTimeouts(int port, std::uint32_t* totalMs) override;
    int sio_SetWriteTimeouts(int port, std::uint32_t totalMs) override;
    int sio_SetLowLatency(int port, bool on) override;

    OpenError LastOpenError(int port) const override;
    std::string DeviceName(int port) const override { return local_.DeviceName(port); }
    bool Present(int port) override;
    int RoundTripMs(int port) const override;
    QIODevice* Device(int port) override;
    void Rescan() override { local_.Rescan(); }

    // Whether the port number names a network line.
    bool IsNetwork(int port) const;

private:
    struct Open;
    Open* Find(int port) const;

    serial::SerialLibrary& local_;
    std::optional<int> roundTripMs_;
    std::map<int, std::unique_ptr<Open>> open_;
    std::map<int, OpenError> openErrors_;
};

}  // namespace net
