#pragma once

#include "LineUrl.h"
#include "protocol/Bytes.h"
#include "serial/SerialLibrary.h"

#include <QTcpSocket>

#include <cstdint>
#include <span>

namespace net {

// One connection to a line over the network, in the terms the line library
// speaks: open, set the line, read what is there, write a whole frame. All
// of it blocking and short, on the caller's thread, as a serial port is.
// This class is the transparent device server's line: bytes go both ways
// as they are; the gateway and the device server that takes line settings
// put their own protocol around them.
class NetPort {
public:
    using OpenError = serial::SerialLibrary::OpenError;

    // How long a connection may take to come up, the host's name looked up first.
    static constexpr int kConnectMs = 3000;

    explicit NetPort(LineUrl url);
    virtual ~NetPort();
    NetPort(const NetPort&) = delete;
    NetPort& operator=(const NetPort&) = delete;

    // None once connected (and greeted, where the protocol wants it).
    OpenError Open();
    // The remote line's rate and character (the line library's mode bits),
    // where the far side lets the PC set them; a line fixed at the far side
    // takes any. False with the reason in `why`.
    virtual bool SetLine(long baud, int mode, OpenError& why);
    // Modem lines, where the far side has them; nothing waits for them.
    virtual void SetDtr(bool on);
    virtual void SetRts(bool on);
    // What the line has brought, up to len bytes; SerialLibrary::kErrGone
    // once the connection has dropped and everything before it was read.
    int Read(char* buf, int len);
    // The whole frame or an error; kErrGone when the connection has dropped.
    int Write(const char* buf, int len, std::uint32_t timeoutMs);
    // The connection's round trip, measured as it came up, in whole ms (at least 1).
    int RoundTripMs() const { return roundTripMs_; }
    const LineUrl& Url() const { return url_; }

protected:
    // What goes on the socket for bytes the line library writes.
    virtual Bytes Outgoing(std::span<const std::uint8_t> data);
    // Bytes from the socket; what the reader is to get goes to `out`.
    virtual void Incoming(std::span<const std::uint8_t> in, Bytes& out);
    // Run once connected: a protocol's own greeting.
    virtual OpenError Greet() { return OpenError::None; }

    // Writes bytes as they are and waits until they are out.
    bool Send(const Bytes& bytes, int timeoutMs);
    // Takes what the socket holds into Incoming, waiting up to waitMs for
    // something to come; false once the connection is gone.
    bool Pump(int waitMs);
    bool Connected() const;

private:
    OpenError Connect();

    LineUrl url_;
    QTcpSocket socket_;
    Bytes forReader_;
    int roundTripMs_ = 1;
};

}  // namespace net
