// libmodbus as the master, our virtual module on its pseudo-terminal.

#include "PtyTransport.h"
#include "RegisterMap.h"
#include "RtuContext.h"

#include <gtest/gtest.h>
#include <modbus.h>

#include <atomic>
#include <cerrno>
#include <functional>

using namespace kv27;
using namespace kv27::sim;

namespace {

// Builds a virtual module, serves it on a pseudo-terminal and connects libmodbus to the slave end
// as station 1 at 9600 bit/s 8N1, so each test speaks to the module through a real RTU master.
struct ModbusMaster : ::testing::Test {
    ModuleConfig config;
    std::unique_ptr<VirtualModule> module;
    std::unique_ptr<PtyTransport> transport;
    RtuContext ctx;
    // The module's clock is the test's, so power-up windows do not depend on load.
    std::atomic<std::int64_t> nowMs{100000};

    void SetUp() override {
        config.id = 0xBEEF;
        config.temperatures = {250, -200, 123, 0};
        // Temperatures are in tenths: 250, -200 and 123 read as 0x00FA, 0xFF38 and 0x007B, while
        // the fourth channel, flagged as in error, reads 0xF800 whatever its value.
        config.errorChannels = {false, false, false, true};
        module = std::make_unique<VirtualModule>(config, [this] { return nowMs.load(); });
        std::string error;
        transport = PtyTransport::Open(*module, {}, error);
        ASSERT_TRUE(transport) << error;
        transport->Start();
        ctx = ConnectRtu(transport->SlavePath(), error);
        ASSERT_TRUE(ctx) << error;
    }

    // The master's context is closed before the transport stops; transport is null when SetUp
    // failed before opening it.
    void TearDown() override {
        ctx.reset();
        if (transport) transport->Stop();
    }

    // A failed read still returns the zero-filled vector, with a non-fatal expectation carrying
    // libmodbus's error text, so the caller's comparison also runs.
    std::vector<std::uint16_t> Read(int first, int count) {
        std::vector<std::uint16_t> v(static_cast<std::size_t>(count));
        const int rc = modbus_read_registers(ctx.get(), first, count, v.data());
        EXPECT_EQ(rc, count) << modbus_strerror(errno);
        return v;
    }
};

TEST_F(ModbusMaster, ReadsAndWritesTheRegisters) {
    using V = std::vector<std::uint16_t>;
    EXPECT_EQ(Read(reg::kTemperature1, 4), (V{0x00FA, 0xFF38, 0x007B, 0xF800}));
    EXPECT_EQ(Read(reg::kId, 1), V{0xBEEF});
    EXPECT_EQ(Read(reg::kBaudRate, 1), V{kBaud9600Position});

    // Offsets add to the readings: 250+10=260, -200-10=-210 reads as 0xFF2E, and the error mark
    // 0xF800 stays as it is.
    const std::uint16_t offsets[] = {10, ToRegister(-10), 0, 127};
    ASSERT_EQ(modbus_write_registers(ctx.get(), reg::kOffset1, 4, offsets), 4) << modbus_strerror(errno);
    EXPECT_EQ(Read(reg::kOffset1, 4), (V{10, 0xFFF6, 0, 127}));
    EXPECT_EQ(Read(reg::kTemperature1, 4), (V{260, 0xFF2E, 123, 0xF800})) << "offsets apply, not to the error mark";
    ASSERT_EQ(modbus_write_register(ctx.get(), reg::kOffset1 + 2, ToRegister(-128)), 1);
    EXPECT_EQ(Read(reg::kOffset1 + 2, 1), V{0xFF80});

    // The module now answers as station 5, so the context is moved to that station before the next
    // read.
    ASSERT_EQ(modbus_write_register(ctx.get(), reg::kStationAddress, 5), 1) << modbus_strerror(errno);
    ASSERT_EQ(modbus_set_slave(ctx.get(), 5), 0);
    EXPECT_EQ(Read(reg::kStationAddress, 1), V{5});
}

TEST_F(ModbusMaster, SeesExceptions) {
    struct Case {
        const char* what;
        std::function<int()> call;
        int error;
    };
    std::uint16_t scratch[8] = {};
    const Case cases[] = {
        {"unknown register", [&] { return modbus_read_registers(ctx.get(), 0x0000, 1, scratch); }, EMBXILADD},
        {"range past the temperatures",
         [&] { return modbus_read_registers(ctx.get(), reg::kTemperature1, 5, scratch); }, EMBXILADD},
        {"unknown function", [&] { return modbus_read_input_registers(ctx.get(), reg::kTemperature1, 1, scratch); },
         EMBXILFUN},
        {"write to the ID", [&] { return modbus_write_register(ctx.get(), reg::kId, 1); }, EMBXILADD},
        {"wrong restart guard", [&] { return modbus_write_register(ctx.get(), reg::kRestart, 0x1111); }, EMBXILVAL},
        {"wrong reset guard", [&] { return modbus_write_register(ctx.get(), reg::kResetComm, 0x1111); }, EMBXILVAL},
        {"address out of range", [&] { return modbus_write_register(ctx.get(), reg::kStationAddress, 0); }, EMBXILVAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared before each call so a failure left by an earlier case is not mistaken for this
        // one's.
        errno = 0;
        EXPECT_EQ(c.call(), -1);
        EXPECT_EQ(errno, c.error) << modbus_strerror(errno);
    }
    // The module is still there after all of them.
    EXPECT_EQ(Read(reg::kStationAddress, 1), std::vector<std::uint16_t>{1});
}

// Parity is written and 3000 ms pass: a reset is then refused as an illegal value; after a restart
// and 1000 ms more the same reset is accepted and parity reads 0 again.
TEST_F(ModbusMaster, ResetOnlyInsideTheWindowAfterRestart) {
    ASSERT_EQ(modbus_write_register(ctx.get(), reg::kParity, 2), 1);
    nowMs += 3000;
    errno = 0;
    EXPECT_EQ(modbus_write_register(ctx.get(), reg::kResetComm, kDefaultResetGuard), -1);
    EXPECT_EQ(errno, EMBXILVAL);
    ASSERT_EQ(modbus_write_register(ctx.get(), reg::kRestart, kDefaultRestartGuard), 1) << modbus_strerror(errno);
    nowMs += 1000;
    ASSERT_EQ(modbus_write_register(ctx.get(), reg::kResetComm, kDefaultResetGuard), 1) << modbus_strerror(errno);
    EXPECT_EQ(Read(reg::kParity, 1), std::vector<std::uint16_t>{0});
}

}  // namespace
