/*
 * Parses HOST:PORT text for the listener and formats it back. A leading '[' selects the bracketed
 * IPv6 form, checked with inet_pton; otherwise exactly one colon must split a host name from the
 * port. The port must be one to five decimal digits, at most 65535.
 */
#include "ListenAddress.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace kv27::sim {
namespace {

constexpr std::size_t kMaxPortDigits = 5;
constexpr long kMaxPort = 65535;
constexpr std::size_t kMaxHostName = 253;  // the longest name DNS carries

std::optional<std::uint16_t> ParsePort(std::string_view text) {
    if (text.empty() || text.size() > kMaxPortDigits ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
        return std::nullopt;
    // from_chars cannot fail here: at most five digits always fit a long. Example: "70000" parses
    // and is then refused by the range check.
    long port = 0;
    std::from_chars(text.data(), text.data() + text.size(), port);
    if (port > kMaxPort) return std::nullopt;
    return static_cast<std::uint16_t>(port);
}

bool IsIpv6(const std::string& text) {
    in6_addr address{};
    return inet_pton(AF_INET6, text.c_str(), &address) == 1;
}

bool IsHostName(std::string_view text) {
    return !text.empty() && text.size() <= kMaxHostName && text.front() != '-' && text.front() != '.' &&
           std::all_of(text.begin(), text.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '.'; });
}

}  // namespace

std::optional<ListenAddress> ParseListenAddress(std::string_view text) {
    ListenAddress out;
    std::string_view port;
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        // Example: in "[::1]:1502" the ']' is at 4, text[5] is ':' and the port starts at 6.
        // "[::1]" fails because close + 1 equals the size.
        if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') return std::nullopt;
        out.host = std::string(text.substr(1, close - 1));
        if (!IsIpv6(out.host)) return std::nullopt;
        port = text.substr(close + 2);
    } else {
        const auto colon = text.find(':');
        // A second colon is an IPv6 address without brackets: its port cannot be told apart.
        if (colon == std::string_view::npos || text.find(':', colon + 1) != std::string_view::npos) return std::nullopt;
        if (!IsHostName(text.substr(0, colon))) return std::nullopt;
        out.host = std::string(text.substr(0, colon));
        port = text.substr(colon + 1);
    }
    const auto number = ParsePort(port);
    if (!number) return std::nullopt;
    out.port = *number;
    return out;
}

std::string HostPort(const std::string& host, std::uint16_t port) {
    // Any colon marks IPv6, since a name that IsHostName accepts, or an IPv4 address, has none.
    const bool v6 = host.find(':') != std::string::npos;
    return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

}  // namespace kv27::sim
