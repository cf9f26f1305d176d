// Modbus TCP framing and the telnet com-port option, against frames written
// out by hand from the protocols' own documents.
#include "Mbap.h"
#include "Module1.h"
#include "Telnet.h"

#include <gtest/gtest.h>

namespace {

Bytes Hex(const char* text) { return kv27::GetByteArrForHexString(text).value(); }
std::string Text(const Bytes& b) { return kv27::GetHEXString(b); }

TEST(Mbap, RtuFramesAndTheirAdusBothWays) {
    struct Case {
        const char* rtu;
        const char* adu;
        std::uint16_t transaction;
    };
    // The first is the read of holding registers the protocol's own guide
    // uses as its example, CRC and all.
    const Case cases[] = {
        {"11 03 00 6B 00 03 76 87", "00 01 00 00 00 06 11 03 00 6B 00 03", 0x0001},
        {"01 04 00 00 00 04 F1 C9", "FF FE 00 00 00 06 01 04 00 00 00 04", 0xFFFE},
        {"01 84 0B 02 C7", "12 34 00 00 00 03 01 84 0B", 0x1234},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text(kv27::MbapFromRtu(Hex(c.rtu), c.transaction)), c.adu) << c.rtu;
        const auto adu = kv27::ParseMbap(Hex(c.adu));
        ASSERT_TRUE(adu) << c.adu;
        EXPECT_EQ(adu->transaction, c.transaction);
        EXPECT_EQ(Text(kv27::RtuFromMbap(*adu)), c.rtu);
    }
    EXPECT_TRUE(kv27::MbapFromRtu(Hex("01 03 C0"), 1).empty()) << "no PDU in it";
}

TEST(Mbap, SizeKnownOnceTheHeaderIsInAndNonModbusRefused) {
    struct Case {
        const char* bytes;
        std::optional<std::size_t> size;
    };
    const Case cases[] = {
        {"", 0},
        {"00 01 00 00 00 06", 0},
        {"00 01 00 00 00 06 11", 12},
        {"00 01 00 00 00 06 11 03 00 6B 00 03 00 02", 12},  // the next ADU's start is not this one's
        {"00 01 00 00 00 FE 11", 260},
        {"00 01 00 01 00 06 11", std::nullopt},  // another protocol
        {"00 01 00 00 00 01 11", std::nullopt},  // a unit without a function code
        {"00 01 00 00 00 FF 11", std::nullopt},  // longer than any PDU
        {"48 54 54 50 2F 31 2E", std::nullopt},  // "HTTP/1." from a wrong port
    };
    for (const Case& c : cases) EXPECT_EQ(kv27::MbapAduSize(Hex(c.bytes)), c.size) << '"' << c.bytes << '"';
    EXPECT_FALSE(kv27::ParseMbap(Hex("00 01 00 00 00 06 11 03 00 6B 00"))) << "one byte short";
    EXPECT_FALSE(kv27::ParseMbap(Hex("00 01 00 00 00 06 11 03 00 6B 00 03 00"))) << "one byte over";
}

TEST(Mbap, OnlyAWholeExceptionReplySaysTheGatewaysTargetWasSilent) {
    struct Case {
        const char* rtu;
        bool silent;
    };
    const Case cases[] = {
        {"01 84 0B 02 C7", true},  {"01 84 0A C3 07", false},  // the path is down: another word
        {"01 04 0B 63 07", false},                             // no exception
        {"E4 83 0B 11", false},                                // an exception without its code: 0B is its CRC's
        {"01 84 0B", false},       {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(kv27::GatewayTargetSilent(Hex(c.rtu)), c.silent) << c.rtu;
}

TEST(Telnet, ComPortCommandsAsTheOptionCarriesThem) {
    using namespace kv27::telnet;
    EXPECT_EQ(Text(Negotiation(kWill, kComPort)), "FF FB 2C");
    EXPECT_EQ(Text(ComPortCommand(kSetBaudrate, RateValue(9600))), "FF FA 2C 01 00 00 25 80 FF F0");
    EXPECT_EQ(Text(ComPortCommand(kSetBaudrate, RateValue(115200))), "FF FA 2C 01 00 01 C2 00 FF F0");
    EXPECT_EQ(Text(ComPortCommand(kSetBaudrate, RateValue(255))), "FF FA 2C 01 00 00 00 FF FF FF F0");
    const std::uint8_t even[] = {kParityEven};
    EXPECT_EQ(Text(ComPortCommand(kSetParity, even)), "FF FA 2C 03 03 FF F0");
    EXPECT_EQ(ReadRate(Hex("00 01 C2 00")), 115200u);
    EXPECT_FALSE(ReadRate(Hex("00 25 80")));
    EXPECT_EQ(Text(EscapeData(Hex("01 FF 02 FF FF"))), "01 FF FF 02 FF FF FF FF");
}

TEST(Telnet, DecoderSplitsDataFromCommandsInAnyPieces) {
    using namespace kv27::telnet;
    // A server's greeting, an answer to a rate, data with a doubled 0xFF,
    // a NOP and a rate whose last byte is 0xFF.
    const Bytes stream =
        Hex("FF FD 2C FF FB 03 "
            "FF FA 2C 65 00 00 25 80 FF F0 "
            "01 04 FF FF 02 FF F1 03 "
            "FF FA 2C 65 00 00 00 FF FF FF F0");
    for (std::size_t piece : {stream.size(), std::size_t{1}, std::size_t{2}, std::size_t{5}}) {
        Decoder decoder;
        Bytes data;
        std::vector<Event> events;
        for (std::size_t at = 0; at < stream.size(); at += piece)
            decoder.Feed(std::span(stream).subspan(at, std::min(piece, stream.size() - at)), data, events);
        EXPECT_EQ(Text(data), "01 04 FF 02 03") << "pieces of " << piece;
        ASSERT_EQ(events.size(), 4u) << "pieces of " << piece;
        EXPECT_EQ(events[0].kind, Event::Kind::Negotiation);
        EXPECT_EQ(events[0].verb, kDo);
        EXPECT_EQ(events[0].option, kComPort);
        EXPECT_EQ(events[1].verb, kWill);
        EXPECT_EQ(events[1].option, kSuppressGoAhead);
        EXPECT_EQ(events[2].kind, Event::Kind::Subnegotiation);
        EXPECT_EQ(events[2].option, kComPort);
        EXPECT_EQ(Text(events[2].payload), "65 00 00 25 80");
        EXPECT_EQ(Text(events[3].payload), "65 00 00 00 FF");
    }
}

}  // namespace
