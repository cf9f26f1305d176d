#pragma once

#include <cstdint>
#include <string>
#include <vector>

class QIODevice;

namespace serial {

// The operations the serial port object needs from a line library. Results
// follow the library's convention: 0 (or a non-negative count) on success,
// negative on failure. cComm talks to the line through this interface only.
class SerialLibrary {
public:
    // Line-mode bits of sio_ioctl's third argument.
    static constexpr int kParityNone = 0x00;
    static constexpr int kParityOdd = 0x08;
    static constexpr int kParityEven = 0x18;
    static constexpr int kParityMask = 0x18;
    static constexpr int kData8 = 0x03;
    static constexpr int kDataMask = 0x03;
    static constexpr int kStop1 = 0x00;
    static constexpr int kStop2 = 0x04;
    static constexpr int kStopMask = 0x04;

    // sio_read and sio_write give this when the device behind an open port
    // has gone (unplugged, hung up): only closing the port helps then.
    static constexpr int kErrGone = -2;

    // The COM numbers there are: COM1 to COM100.
    static constexpr int kMaxPorts = 100;

    // Why the last sio_open or sio_ioctl of a port failed.
    // NotSerial: the name is there but is no serial device (a plain file, a
    // folder, /dev/null). The rest are a network line's: a name that is no
    // line address, a host nobody knows, nothing listening on the port, no
    // way to the host, no answer to the connection, a device server that
    // does not let the PC set its line.
    enum class OpenError {
        None,
        NoDevice,
        PermissionDenied,
        Busy,
        UnsupportedRate,
        NotSerial,
        Other,
        BadAddress,
        HostUnknown,
        ConnectionRefused,
        Unreachable,
        ConnectTimedOut,
        NoLineControl,
    };

    virtual ~SerialLibrary() = default;

    virtual int sio_open(int port) = 0;
    virtual int sio_close(int port) = 0;
    virtual int sio_ioctl(int port, int baudCode, int mode) = 0;
    virtual int sio_flowctrl(int port, int mode) = 0;
    virtual int sio_DTR(int port, int level) = 0;
    virtual int sio_RTS(int port, int level) = 0;
    virtual long sio_getbaud(int port) = 0;
    virtual int sio_read(int port, char* buf, int len) = 0;
    virtual int sio_write(int port, const char* buf, int len) = 0;
    virtual int sio_GetWriteTimeouts(int port, std::uint32_t* totalMs) = 0;
    virtual int sio_SetWriteTimeouts(int port, std::uint32_t totalMs) = 0;

    // Asks the driver to hand bytes on as they come rather than holding them
    // to fill a block (USB adapters otherwise wait up to 16 ms), or to go
    // back to what it did before. Negative where the driver offers no such
    // setting (a pseudo-terminal, another system); nothing else changes then.
    virtual int sio_SetLowLatency(int port, bool on) {
        (void)port;
        (void)on;
        return -1;
    }

    virtual OpenError LastOpenError(int port) const {
        (void)port;
        return OpenError::Other;
    }

    // What a port number opens, for the user (a device path); empty if unknown.
    virtual std::string DeviceName(int port) const {
        (void)port;
        return {};
    }

    // Whether the port number leads anywhere, for a list of ports: by
    // opening it and closing it again, unless the library knows better
    // (a network line is listed by its address, without connecting).
    virtual bool Present(int port) {
        const bool opened = sio_open(port) == 0;
        sio_close(port);
        return opened;
    }

    // What a network line adds to every answer's time: one round trip
    // (measured or set); 0 for a cable.
    virtual int RoundTripMs(int port) const {
        (void)port;
        return 0;
    }

    // Whether the line hands over each reply whole, framed by a protocol of
    // its own (a gateway's length header): then no silence on the wire need
    // be waited for before a complete reply counts.
    virtual bool WholeFrames(int port) const {
        (void)port;
        return false;
    }

    // The open port as Qt's device, for a reader that waits for its bytes
    // (readyRead) rather than polling for them; null where the library has
    // none to offer, or the port is not open.
    virtual QIODevice* Device(int port) {
        (void)port;
        return nullptr;
    }

    // Tries COM1 to COM100 (Present) and lists those that lead anywhere, in
    // the first entries of the list; the count. Called only while no port is
    // open, for it opens and closes every number it tries.
    std::int32_t GetComPortList(std::vector<std::int32_t>& outComPortList) {
        outComPortList.assign(kMaxPorts, 0);
        std::int32_t count = 0;
        for (int n = 1; n <= kMaxPorts; ++n)
            if (Present(n)) outComPortList[count++] = n;
        return count;
    }

    // Looks again for the system's serial devices, so that an adapter plugged
    // in since the start gets its number. Called only while no port is open.
    virtual void Rescan() {}
};

}  // namespace serial
