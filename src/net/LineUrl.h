#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace net {

// A line reached over the network, as a port name gives it:
//   rtu+tcp://HOST:PORT   RTU frames through a transparent device server
//   tcp://HOST[:PORT]     Modbus TCP to a gateway (port 502 unless given)
//   rfc2217://HOST:PORT   a device server that lets the PC set its line
// HOST is a name, an IPv4 address or an IPv6 address in brackets.
struct LineUrl {
    enum class Kind { RtuOverTcp, ModbusTcp, ComPortControl };
    Kind kind = Kind::RtuOverTcp;
    QString host;  // without brackets
    std::uint16_t port = 0;

    // As it would be written back: scheme, host (bracketed when IPv6), port.
    QString Text() const;
};

// Whether a port name is meant as a network line (it has a scheme): such a
// name is never taken for a device path, so a mistyped one is refused
// rather than looked for among the serial devices. Inline: kv27-ctl asks it
// before it decides to load the network code at all.
inline bool LooksLikeUrl(const QString& name) { return name.contains(QLatin1String("://")); }

// nullopt for anything that is not exactly one of the three forms, with
// what is wrong in `why` (English, for a message).
std::optional<LineUrl> ParseLineUrl(const QString& text, QString* why = nullptr);

}  // namespace net
