// Network line addresses as a port name gives them: each form, and what is
// refused before anything is sent.
#include "net/LineUrl.h"

#include <gtest/gtest.h>

namespace {

using Kind = net::LineUrl::Kind;

TEST(LineUrl, TheThreeFormsWithNamesAndBothAddressFamilies) {
    struct Case {
        const char* text;
        Kind kind;
        const char* host;
        std::uint16_t port;
        const char* written;  // as Text() gives it back
    };
    const Case cases[] = {
        {"rtu+tcp://10.0.0.5:4001", Kind::RtuOverTcp, "10.0.0.5", 4001, "rtu+tcp://10.0.0.5:4001"},
        {"tcp://gw-7.plant.example", Kind::ModbusTcp, "gw-7.plant.example", 502, "tcp://gw-7.plant.example:502"},
        {"tcp://127.0.0.1:1502", Kind::ModbusTcp, "127.0.0.1", 1502, "tcp://127.0.0.1:1502"},
        {"rfc2217://[::1]:2217", Kind::ComPortControl, "::1", 2217, "rfc2217://[::1]:2217"},
        {"tcp://[fe80::1]", Kind::ModbusTcp, "fe80::1", 502, "tcp://[fe80::1]:502"},
        {" RTU+TCP://localhost:65535/ ", Kind::RtuOverTcp, "localhost", 65535, "rtu+tcp://localhost:65535"},
    };
    for (const Case& c : cases) {
        QString why;
        const auto url = net::ParseLineUrl(QString::fromLatin1(c.text), &why);
        // ASSERT rather than EXPECT, because the lines below dereference url, which is empty on
        // refusal; why carries the refusal into the failure message.
        ASSERT_TRUE(url) << c.text << ": " << why.toStdString();
        EXPECT_EQ(url->kind, c.kind) << c.text;
        EXPECT_EQ(url->host.toStdString(), c.host) << c.text;
        EXPECT_EQ(url->port, c.port) << c.text;
        EXPECT_EQ(url->Text().toStdString(), c.written) << c.text;
    }
}

// Each address is refused, and why must contain the given piece, so the wording around it may
// change. rtu+tcp and rfc2217 have no default port. A path or query after the port, a zero, a
// value above 65535, a sign or an empty port are all "bad port". An IPv6 host must be bracketed,
// and an IPv4 address in brackets is a bad host.
TEST(LineUrl, RefusedWithTheReason) {
    struct Case {
        const char* text;
        const char* reason;  // a piece of what is said
    };
    const Case cases[] = {
        {"udp://10.0.0.5:502", "unknown scheme 'udp'"},
        {"http://10.0.0.5:80", "unknown scheme"},
        {"10.0.0.5:502", "no scheme"},
        {"rtu+tcp://10.0.0.5", "no port"},
        {"rfc2217://host", "no port"},
        {"rtu+tcp://:4001", "no host"},
        {"tcp://", "no host"},
        {"tcp://bad_host:502", "bad host"},
        {"tcp://host name:502", "bad host"},
        {"tcp://-lead:502", "bad host"},
        {"tcp://user@host:502", "bad host"},
        {"tcp://host:502/path", "bad port"},
        {"tcp://host:0", "bad port"},
        {"tcp://host:65536", "bad port"},
        {"tcp://host:+502", "bad port"},
        {"tcp://host:", "bad port"},
        {"tcp://::1:502", "in brackets"},
        {"tcp://[::1", "closing ']'"},
        {"tcp://[::1]x", "after the host"},
        {"tcp://[10.0.0.5]:502", "bad host"},
        {"tcp://host:502?unit=1", "bad port"},
    };
    for (const Case& c : cases) {
        QString why;
        EXPECT_FALSE(net::ParseLineUrl(QString::fromLatin1(c.text), &why)) << c.text;
        EXPECT_TRUE(why.contains(QLatin1String(c.reason))) << c.text << " said: " << why.toStdString();
    }
}

TEST(LineUrl, OnlyANameWithASchemeIsTakenForANetworkLine) {
    EXPECT_TRUE(net::LooksLikeUrl(QStringLiteral("udp://x")));
    EXPECT_TRUE(net::LooksLikeUrl(QStringLiteral("rtu+tcp://h:1")));
    EXPECT_FALSE(net::LooksLikeUrl(QStringLiteral("/dev/ttyUSB0")));
    EXPECT_FALSE(net::LooksLikeUrl(QStringLiteral("COM3")));
}

}  // namespace
