/*
 * Tests of the virtual module against the register map, with a clock the test moves by hand.
 * Requests are written as frame text and turned into frames by BuildRequestFrame. Ask and AskRaw
 * pass each frame to Handle, check the reply's CRC, call ReplySent and return the reply without
 * its CRC. Config changes reach a module only through Recreate. The cases cover answers and
 * exception codes, silence on bad frames, error channels and saturating offsets, line settings
 * that apply after the reply, the reset window after power-up, guard values, and which line a
 * module understands.
 */
#include "LineClient.h"
#include "Module1.h"
#include "RegisterMap.h"
#include "VirtualModule.h"

#include <gtest/gtest.h>

using namespace kv27;
using namespace kv27::sim;

namespace {

// A module whose clock the test moves by hand.
struct ModuleFixture : ::testing::Test {
    // The lambda captures this and reads nowMs on every call, so moving time is just assigning
    // nowMs.
    std::int64_t nowMs = 100000;
    ModuleConfig config = [] {
        ModuleConfig c;
        c.id = 0x1234;
        c.temperatures = {250, -200, 123, 0};
        return c;
    }();
    std::unique_ptr<VirtualModule> module = std::make_unique<VirtualModule>(config, [this] { return nowMs; });

    // The module takes its config when it is built, so a test changes config first and then calls
    // this.
    void Recreate() {
        module = std::make_unique<VirtualModule>(config, [this] { return nowMs; });
    }

    // The reply as frame text, "" when the module keeps silent; the reply's
    // CRC is checked here and left off the returned text.
    std::string Ask(const std::string& text) {
        const auto frame = BuildRequestFrame(text);
        EXPECT_TRUE(frame.has_value()) << text;
        return AskRaw(*frame);
    }
    std::string AskRaw(const Bytes& frame) {
        const auto reply = module->Handle(frame);
        if (!reply) return "";
        // ReplySent follows only a real reply, so a silent request leaves pending settings as they
        // are.
        EXPECT_TRUE(CheckCRC(*reply, reply->size())) << GetHEXString(*reply);
        module->ReplySent();
        return GetHEXString(Bytes(reply->begin(), reply->end() - 2));
    }
};

TEST_F(ModuleFixture, AnswersTheRegisterMap) {
    struct Case {
        const char* what;
        std::string request;
        const char* reply;
    };
    // The cases share one module and run in order, so later reads see earlier writes. With offsets
    // {10, -10, 0, 127}, 250+10 gives 0x0104, -200-10 gives 0xFF2E, 123 stays 0x007B and 0+127
    // gives 0x007F. Offset 1 is at 0x1F4 and offset 2 at 0x1F5. The exception codes follow Modbus:
    // 01 unknown function, 02 bad address, 03 bad value.
    const Case cases[] = {
        {"station address", ReadStationAddressText(1), "01 03 02 00 01"},
        {"baud rate position", ReadBaudRateText(1), "01 03 02 00 05"},
        {"stop bits", ReadStopBitsText(1), "01 03 02 00 00"},
        {"parity", ReadParityText(1), "01 03 02 00 00"},
        {"ID", ReadIdText(1), "01 03 02 12 34"},
        {"temperature 1", ReadTemperatureText(1, 1), "01 03 02 00 FA"},
        {"temperature 2", ReadTemperatureText(1, 2), "01 03 02 FF 38"},
        {"all temperatures", ReadAllTemperaturesText(1), "01 03 08 00 FA FF 38 00 7B 00 00"},
        {"all offsets", ReadAllOffsetsText(1), "01 03 08 00 00 00 00 00 00 00 00"},
        {"write offset echoes", WriteOffsetText(1, 2, -128), "01 06 01 F5 FF 80"},
        {"offset stored", ReadOffsetText(1, 2), "01 03 02 FF 80"},
        {"write all offsets", WriteAllOffsetsText(1, {10, -10, 0, 127}), "01 10 01 F4 00 04"},
        {"offsets stored", ReadAllOffsetsText(1), "01 03 08 00 0A FF F6 00 00 00 7F"},
        {"temperature plus offset", ReadAllTemperaturesText(1), "01 03 08 01 04 FF 2E 00 7B 00 7F"},
        {"broadcast answered with own address", ReadTemperatureText(0, 1), "01 03 02 01 04"},
        {"other station ignored", ReadTemperatureText(2, 1), ""},
        {"unknown register", "01 03 00 00 00 01", "01 83 02"},
        {"probe range holds unknown registers", std::string(kProbeText), "01 83 02"},
        {"range running into an unknown register", "01 03 00 2A 00 04", "01 83 02"},
        {"read of a command register", ReadRegistersText(1, reg::kRestart, 1), "01 83 02"},
        {"count of zero", "01 03 00 28 00 00", "01 83 03"},
        {"count too large", "01 03 00 28 00 7E", "01 83 03"},
        {"unknown function", "01 04 00 28 00 01", "01 84 01"},
        {"write to a read-only register", WriteRegisterText(1, reg::kId, 5), "01 86 02"},
        {"write multiple outside the offsets",
         WriteRegistersText(1, reg::kStationAddress, std::vector<std::uint16_t>{2}), "01 90 02"},
        {"write multiple byte count wrong", "01 10 01 F4 00 02 02 00 01", "01 90 03"},
        {"wrong restart guard", RestartText(1, 0x1111), "01 86 03"},
        {"wrong reset guard", ResetCommText(1, 0x1111), "01 86 03"},
        {"station address 0 refused", WriteStationAddressText(1, 0), "01 86 03"},
        {"station address 258 refused", WriteStationAddressText(1, 258), "01 86 03"},
        {"baud position outside the list", WriteBaudRateText(1, 12), "01 86 03"},
        {"stop bits outside the list", WriteStopBitsText(1, 3), "01 86 03"},
        {"parity outside the list", WriteParityText(1, 3), "01 86 03"},
        {"short read request", "01 03 00 28 00", "01 83 03"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Ask(c.request), c.reply) << c.request;
    }
    // None of the refused writes changed anything.
    EXPECT_EQ(module->Address(), 1);
    EXPECT_EQ(module->BaudPosition(), kBaud9600Position);
    EXPECT_EQ(module->StopBitsPosition(), 0);
    EXPECT_EQ(module->ParityPosition(), 0);
}

// Each of these gets no reply at all, not even an exception. That includes an empty frame and one
// too short to hold a CRC.
TEST_F(ModuleFixture, SilentOnBadFrames) {
    const char* frames[] = {
        "01 03 00 28 00 01 04 03",  // CRC off by one
        "01 03 00 28 00 01 02 04",  // CRC bytes swapped
        "01 03",                    // no room for a CRC
        "FF FF",
        "",
    };
    for (const char* text : frames) {
        EXPECT_EQ(AskRaw(*GetByteArrForHexString(text)), "") << text;
    }
    EXPECT_EQ(Ask("01 03 00 28 00 01"), "01 03 02 00 FA") << "still answers afterwards";
}

TEST_F(ModuleFixture, ErrorChannelsAndOffsets) {
    // Channel 3 is marked faulty with offset 50, and channel 4 holds 32000 with offset 32767.
    config.errorChannels = {false, false, true, false};
    config.offsets = {0, 0, 50, 32767};
    config.temperatures = {250, -200, 123, 32000};
    Recreate();
    // Channel 3 reports the mark whatever its offset; channel 4 saturates instead of wrapping.
    EXPECT_EQ(Ask(ReadAllTemperaturesText(1)), "01 03 08 00 FA FF 38 F8 00 7F FF");
    // Once channel 3 is cleared, it reads 123+50 = 173 = 0x00AD. Channels are numbered from 1, so
    // temperature 1 becomes -5, read as 0xFFFB.
    module->SetChannelError(3, false);
    module->SetTemperature(1, -5);
    EXPECT_EQ(Ask(ReadAllTemperaturesText(1)), "01 03 08 FF FB FF 38 00 AD 7F FF");
}

TEST_F(ModuleFixture, StuckOffsetsAnswerWritesButKeepTheirValues) {
    config.offsets = {1, 2, 3, 4};
    // keepsOffsets makes the module echo offset writes as if they were stored.
    config.keepsOffsets = true;
    Recreate();
    // Answered exactly as a write that took: only a read-back tells.
    EXPECT_EQ(Ask(WriteOffsetText(1, 2, 50)), "01 06 01 F5 00 32");
    EXPECT_EQ(Ask(WriteAllOffsetsText(1, {9, 9, 9, 9})), "01 10 01 F4 00 04");
    EXPECT_EQ(Ask(ReadAllOffsetsText(1)), "01 03 08 00 01 00 02 00 03 00 04");
}

TEST_F(ModuleFixture, LineSettingsTakeEffectAfterTheReply) {
    const auto frame = BuildRequestFrame(WriteStationAddressText(1, 5));
    const auto reply = module->Handle(*frame);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(GetHEXString(*reply), GetHEXString(*frame)) << "the echo goes out under the old address";
    EXPECT_EQ(module->Address(), 1) << "not before the reply has gone";
    module->ReplySent();
    EXPECT_EQ(module->Address(), 5);
    EXPECT_EQ(Ask(ReadIdText(1)), "");
    EXPECT_EQ(Ask(ReadIdText(5)), "05 03 02 12 34");

    // Baud position 7 is 38400. Each write reaches station 5 because the address change applied at
    // ReplySent.
    EXPECT_EQ(Ask(WriteBaudRateText(5, 7)), "05 06 00 03 00 07");
    EXPECT_EQ(Ask(WriteStopBitsText(5, 2)), "05 06 00 08 00 02");
    EXPECT_EQ(Ask(WriteParityText(5, 2)), "05 06 00 09 00 02");
    EXPECT_EQ(module->BaudRate(), 38400u);
    EXPECT_EQ(module->StopBitsPosition(), 2);
    EXPECT_EQ(module->ParityPosition(), 2);

    // A write whose ReplySent never came is still applied before the next request.
    module->Handle(*BuildRequestFrame(WriteStationAddressText(5, 9)));
    EXPECT_EQ(Ask(ReadStationAddressText(9)), "09 03 02 00 09");
}

// Reset is accepted up to and including 2000 ms after power-up and refused from 2001. Accepted, it
// returns address, rate, stop bits and parity to 1, 9600, 0 and 0. Either way the power-up time
// stays.
TEST_F(ModuleFixture, ResetWindowAfterPowerUp) {
    struct Case {
        std::int64_t afterPowerUpMs;
        bool accepted;
    };
    const Case cases[] = {{0, true}, {1000, true}, {2000, true}, {2001, false}, {3000, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.afterPowerUpMs);
        config.address = 7;
        config.baudPosition = 9;
        config.stopBitsPosition = 2;
        config.parityPosition = 1;
        Recreate();
        const std::int64_t powerUp = nowMs;
        nowMs += c.afterPowerUpMs;
        const std::string reply = Ask(ResetCommText(7, kDefaultResetGuard));
        if (c.accepted) {
            EXPECT_EQ(reply, "07 06 01 09 A5 5A");
            EXPECT_EQ(module->Address(), 1);
            EXPECT_EQ(module->BaudRate(), 9600u);
            EXPECT_EQ(module->StopBitsPosition(), 0);
            EXPECT_EQ(module->ParityPosition(), 0);
        } else {
            EXPECT_EQ(reply, "07 86 03");
            EXPECT_EQ(module->Address(), 7);
            EXPECT_EQ(module->BaudPosition(), 9);
        }
        EXPECT_EQ(module->PowerUpMs(), powerUp);
    }
}

// Three seconds after power-up, reset is refused. Restart sets the power-up time to now, so reset
// works 1000 ms later and is refused again at 3500.
TEST_F(ModuleFixture, RestartOpensTheResetWindowAgain) {
    nowMs += 3000;
    EXPECT_EQ(Ask(ResetCommText(1, kDefaultResetGuard)), "01 86 03");
    EXPECT_EQ(Ask(RestartText(1, kDefaultRestartGuard)), "01 06 00 25 55 AA");
    EXPECT_EQ(module->PowerUpMs(), nowMs);
    nowMs += 1000;
    EXPECT_EQ(Ask(ResetCommText(1, kDefaultResetGuard)), "01 06 01 09 A5 5A");
    nowMs += 2500;
    EXPECT_EQ(Ask(ResetCommText(1, kDefaultResetGuard)), "01 86 03");
}

// Configured guards replace the default ones, and the default values are then refused.
TEST_F(ModuleFixture, GuardsFromConfiguration) {
    config.restartGuard = 0x1234;
    config.resetGuard = 0xBEEF;
    Recreate();
    EXPECT_EQ(Ask(ResetCommText(1, kDefaultResetGuard)), "01 86 03");
    EXPECT_EQ(Ask(ResetCommText(1, 0xBEEF)), "01 06 01 09 BE EF");
    EXPECT_EQ(Ask(RestartText(1, kDefaultRestartGuard)), "01 86 03");
    EXPECT_EQ(Ask(RestartText(1, 0x1234)), "01 06 00 25 12 34");
}

// The baud position must give the line's rate and the stop-bits position must match the line.
// Position 2 needs two stop bits, and position 1 matches neither line. Positions 0, 8 and 11 are
// 300, 43000 and 115200, and a rate of 0 is never understood.
TEST(ModuleLine, UnderstandsOnlyItsOwnLine) {
    struct Case {
        std::uint8_t baudPosition;
        std::uint8_t stopBitsPosition;
        LineSettings line;
        bool understood;
    };
    const Case cases[] = {
        {5, 0, {9600, false}, true}, {5, 0, {19200, false}, false},  {5, 0, {9600, true}, false},
        {5, 2, {9600, true}, true},  {5, 2, {9600, false}, false},   {5, 1, {9600, false}, false},
        {5, 1, {9600, true}, false}, {11, 0, {115200, false}, true}, {8, 0, {43000, false}, true},
        {0, 0, {300, false}, true},  {0, 0, {0, false}, false},
    };
    for (const auto& c : cases) {
        ModuleConfig config;
        config.baudPosition = c.baudPosition;
        config.stopBitsPosition = c.stopBitsPosition;
        const VirtualModule m(config, [] { return std::int64_t{0}; });
        EXPECT_EQ(m.Understands(c.line), c.understood) << int(c.baudPosition) << "/" << int(c.stopBitsPosition)
                                                       << " vs " << c.line.baud << "/" << c.line.twoStopBits;
    }
}

}  // namespace
