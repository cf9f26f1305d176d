#pragma once

#include "BenchSupport.h"
#include "serial/SerialLibrary.h"

namespace bench {

// The real line library with two additions: the moment of the last read that
// brought bytes, and the moment just before the last write began. The poll
// that read a reply's last byte is where the console's own timers start
// counting, so latency splits into "waiting for the next poll" and
// everything after it; a write's stamp is where an exchange's time starts.
class StampingLibrary : public serial::SerialLibrary {
public:
    explicit StampingLibrary(serial::SerialLibrary& inner) : inner_(inner) {}

    Clock::time_point LastRead() const { return lastRead_; }
    Clock::time_point LastWrite() const { return lastWrite_; }

    int sio_open(int port) override { return inner_.sio_open(port); }
    int sio_close(int port) override { return inner_.sio_close(port); }
    int sio_ioctl(int port, int baudCode, int mode) override { return inner_.sio_ioctl(port, baudCode, mode); }
    int sio_flowctrl(int port, int mode) override { return inner_.sio_flowctrl(port, mode); }
    int sio_DTR(int port, int level) override { return inner_.sio_DTR(port, level); }
    int sio_RTS(int port, int level) override { return inner_.sio_RTS(port, level); }
    long sio_getbaud(int port) override { return inner_.sio_getbaud(port); }
    int sio_read(int port, char* buf, int len) override {
        const int n = inner_.sio_read(port, buf, len);
        if (n > 0) lastRead_ = Clock::now();
        return n;
    }
    int sio_write(int port, const char* buf, int len) override {
        lastWrite_ = Clock::now();
        return inner_.sio_write(port, buf, len);
    }
    int sio_GetWriteTimeouts(int port, std::uint32_t* totalMs) override {
        return inner_.sio_GetWriteTimeouts(port, totalMs);
    }
    int sio_SetWriteTimeouts(int port, std::uint32_t totalMs) override {
        return inner_.sio_SetWriteTimeouts(port, totalMs);
    }
    int sio_SetLowLatency(int port, bool on) override { return inner_.sio_SetLowLatency(port, on); }
    OpenError LastOpenError(int port) const override { return inner_.LastOpenError(port); }
    std::string DeviceName(int port) const override { return inner_.DeviceName(port); }
    bool Present(int port) override { return inner_.Present(port); }
    int RoundTripMs(int port) const override { return inner_.RoundTripMs(port); }
    bool WholeFrames(int port) const override { return inner_.WholeFrames(port); }
    QIODevice* Device(int port) override { return inner_.Device(port); }

private:
    serial::SerialLibrary& inner_;
    Clock::time_point lastRead_{};
    Clock::time_point lastWrite_{};
};

}  // namespace bench
