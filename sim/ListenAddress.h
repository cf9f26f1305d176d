#pragma once

// Where kv27-sim's device server listens: HOST:PORT as --listen takes it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kv27::sim {

struct ListenAddress {
    std::string host;        // a name, an IPv4 address or an IPv6 address without its brackets
    std::uint16_t port = 0;  // 0: the system picks a free one
};

// "127.0.0.1:1502", "localhost:0", "[::1]:1502". Strict: an IPv6 address only
// in brackets, a name only of letters, digits, '-' and '.', the port decimal
// from 0 to 65535; nullopt for anything else.
std::optional<ListenAddress> ParseListenAddress(std::string_view text);

// HOST:PORT again, an IPv6 address in brackets.
std::string HostPort(const std::string& host, std::uint16_t port);

}  // namespace kv27::sim
