/*
 * A scripted serial library for tests that logs open, close and ioctl calls in calls and keeps one
 * state record per port. Tests steer it through its sets and maps: which ports exist, refusals,
 * ports gone, open errors, device names and queued incoming chunks. Most sio_ calls return -1 on a
 * port that is not open. A port that is open but marked gone makes read and write return kErrGone.
 * Writes are recorded with the write timeout in force at that moment. Hex and HexOf turn between
 * spaced hex text and bytes.
 */
#include "FakeSerialLibrary.h"

#include "serial/Global.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>

int FakeSerialLibrary::sio_open(int port) {
    calls.push_back("open " + std::to_string(port));
    // With no present set, ports 1 to 100 exist: opening 101 fails, and so does opening 0.
    const bool exists = present.empty() ? (port >= 1 && port <= 100) : present.count(port) > 0;
    // A second open of a port already open fails, as does a refused one.
    if (!exists || refuseOpen.count(port) || ports[port].open) return -1;
    ports[port].open = true;
    return 0;
}

int FakeSerialLibrary::sio_close(int port) {
    calls.push_back("close " + std::to_string(port));
    auto it = ports.find(port);
    if (it == ports.end() || !it->second.open) return -1;
    it->second.open = false;
    return 0;
}

int FakeSerialLibrary::sio_ioctl(int port, int baudCode, int mode) {
    calls.push_back("ioctl " + std::to_string(port));
    // For an unknown port, ports[port] inserts a closed record, so the check returns -1.
    if (!ports[port].open || refuseIoctl.count(port)) return -1;
    ports[port].baudCode = baudCode;
    ports[port].mode = mode;
    return 0;
}

int FakeSerialLibrary::sio_flowctrl(int port, int mode) {
    if (!ports[port].open) return -1;
    ports[port].flow = mode;
    return 0;
}

int FakeSerialLibrary::sio_DTR(int port, int level) {
    if (!ports[port].open) return -1;
    ports[port].dtr = level;
    return 0;
}

int FakeSerialLibrary::sio_RTS(int port, int level) {
    if (!ports[port].open) return -1;
    ports[port].rts = level;
    return 0;
}

long FakeSerialLibrary::sio_getbaud(int port) {
    if (!ports[port].open) return -1;
    return Global::CodeToBaud(ports[port].baudCode);
}

int FakeSerialLibrary::sio_read(int port, char* buf, int len) {
    auto& p = ports[port];
    if (!p.open) return -1;
    // Gone is checked only after open, so a closed gone port still reports -1.
    if (gone.count(port)) return kErrGone;
    if (p.incoming.empty()) return 0;
    Bytes& front = p.incoming.front();
    // A read takes from the front chunk only: with a 5-byte chunk and len 3 it returns 3, and the
    // other 2 bytes come on the next read. It never joins two chunks.
    const int n = std::min<int>(len, static_cast<int>(front.size()));
    std::memcpy(buf, front.data(), static_cast<size_t>(n));
    front.erase(front.begin(), front.begin() + n);
    if (front.empty()) p.incoming.pop_front();
    return n;
}

int FakeSerialLibrary::sio_write(int port, const char* buf, int len) {
    auto& p = ports[port];
    if (!p.open || refuseWrite.count(port)) return -1;
    if (gone.count(port)) return kErrGone;
    p.written.emplace_back(reinterpret_cast<const std::uint8_t*>(buf),
                           reinterpret_cast<const std::uint8_t*>(buf) + len);
    // Keeps the timeout in force at each write, index for index with written.
    p.writeTimeoutsAtWrite.push_back(p.writeTimeout);
    return len;
}

int FakeSerialLibrary::sio_GetWriteTimeouts(int port, std::uint32_t* totalMs) {
    if (!ports[port].open) return -1;
    *totalMs = ports[port].writeTimeout;
    return 0;
}

int FakeSerialLibrary::sio_SetWriteTimeouts(int port, std::uint32_t totalMs) {
    if (!ports[port].open) return -1;
    ports[port].writeTimeout = totalMs;
    return 0;
}

serial::SerialLibrary::OpenError FakeSerialLibrary::LastOpenError(int port) const {
    const auto it = openErrors.find(port);
    // A port with no scripted error reports Other.
    return it == openErrors.end() ? OpenError::Other : it->second;
}

std::string FakeSerialLibrary::DeviceName(int port) const {
    const auto it = devices.find(port);
    return it == devices.end() ? std::string() : it->second;
}

void FakeSerialLibrary::Rescan() {
    ++rescans;
    if (onRescan) onRescan();
}

int FakeSerialLibrary::sio_SetLowLatency(int port, bool on) {
    if (!ports[port].open) return -1;
    ports[port].lowLatency = on ? 1 : 0;
    return 0;
}

Bytes Hex(const std::string& text) {
    Bytes out;
    std::istringstream in(text);
    std::string piece;
    while (in >> piece) out.push_back(static_cast<std::uint8_t>(std::stoul(piece, nullptr, 16)));
    return out;
}

std::string HexOf(const Bytes& bytes) {
    std::string out;
    char two[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        // two holds two hex digits and the terminator. HexOf({0x01, 0x0A}) gives "01 0A", with no
        // space before the first byte.
        std::snprintf(two, sizeof two, "%02X", bytes[i]);
        if (i) out += ' ';
        out += two;
    }
    return out;
}
