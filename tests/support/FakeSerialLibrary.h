#pragma once

#include "serial/SerialLibrary.h"
#include "protocol/Bytes.h"

#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

// A scripted line library: ports open unless told otherwise, bytes arrive
// when the test pushes them, and every call is recorded.
class FakeSerialLibrary : public serial::SerialLibrary {
public:
    struct PortState {
        bool open = false;
        int baudCode = -1;
        int mode = -1;
        int flow = -1;
        int dtr = -1;
        int rts = -1;
        std::uint32_t writeTimeout = 0;
        int lowLatency = -1;         // as last asked; -1: never asked
        std::deque<Bytes> incoming;  // each entry is what one read returns
        std::vector<Bytes> written;
        std::vector<std::uint32_t> writeTimeoutsAtWrite;
    };

    std::set<int> present;                // port numbers that exist; empty means 1..100
    std::set<int> refuseOpen;             // exist but will not open (held elsewhere)
    std::set<int> refuseIoctl;            // open but refuse their line settings
    std::set<int> refuseWrite;            // open but take no bytes
    std::set<int> gone;                   // open, but the device behind them has vanished
    std::map<int, std::string> devices;   // what DeviceName says of a port; none: empty
    std::map<int, OpenError> openErrors;  // why a refused port did not open; none: Other
    int rescans = 0;
    std::function<void()> onRescan;  // runs at Rescan: a device comes or goes
    std::vector<std::string> calls;
    std::map<int, PortState> ports;

    void Push(int port, const Bytes& piece) { ports[port].incoming.push_back(piece); }
    const std::vector<Bytes>& Written(int port) { return ports[port].written; }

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
    OpenError LastOpenError(int port) const override;
    std::string DeviceName(int port) const override;
    void Rescan() override;
    int sio_SetLowLatency(int port, bool on) override;
};

// Frames written as hex text: "01 03 02 00 FA 38 07".
Bytes Hex(const std::string& text);
std::string HexOf(const Bytes& bytes);
