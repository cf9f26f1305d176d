// libmodbus's RTU receiver on one end of a pseudo-terminal pair, the frames our
// protocol layer builds written on the other: each must arrive as a valid request.

#include "Module1.h"
#include "RegisterMap.h"
#include "RtuContext.h"
#include "Station01Requests.h"

#include <gtest/gtest.h>
#include <modbus.h>
#include <pty.h>
#include <unistd.h>

#include <cerrno>

using namespace kv27;

namespace {

struct ModbusReceiver : ::testing::Test {
    int master = -1;
    int slave = -1;
    RtuContext ctx;

    void SetUp() override {
        char name[256] = {};
        ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
        std::string error;
        ctx = ConnectRtu(name, error);
        ASSERT_TRUE(ctx) << error;
    }

    void TearDown() override {
        ctx.reset();
        if (master >= 0) close(master);
        if (slave >= 0) close(slave);
    }

    // What libmodbus makes of one frame: the request it received, or an error text.
    std::string Receive(const Bytes& frame) {
        if (write(master, frame.data(), frame.size()) != static_cast<ssize_t>(frame.size())) return "write failed";
        std::uint8_t request[MODBUS_RTU_MAX_ADU_LENGTH];
        const int rc = modbus_receive(ctx.get(), request);
        if (rc < 0) {
            const std::string error = modbus_strerror(errno);
            modbus_flush(ctx.get());
            return "error: " + error;
        }
        return GetHEXString(std::span<const std::uint8_t>(request, static_cast<std::size_t>(rc)));
    }
};

TEST_F(ModbusReceiver, AcceptsEveryRequestWeBuild) {
    auto requests = RequestsForStation01();
    for (const auto& r : requests) {
        SCOPED_TRACE(r.what);
        const auto frame = BuildRequestFrame(r.build(0x01));
        ASSERT_TRUE(frame.has_value());
        EXPECT_EQ(Receive(*frame), GetHEXString(*frame));
    }
    // The guard-carrying requests with other guard values, and broadcasts.
    for (const std::string& text : {RestartText(1, 0x1234), ResetCommText(1, 0xBEEF), ReadAllOffsetsText(0),
                                    WriteAllOffsetsText(0, {-128, 127, 0, -1})}) {
        SCOPED_TRACE(text);
        const auto frame = BuildRequestFrame(text);
        EXPECT_EQ(Receive(*frame), GetHEXString(*frame));
    }
}

TEST_F(ModbusReceiver, RefusesACorruptedFrame) {
    auto frame = *BuildRequestFrame(ReadAllTemperaturesText(1));
    frame[3] ^= 0x01;
    EXPECT_EQ(Receive(frame).rfind("error: ", 0), 0u) << "libmodbus must see the CRC fail too";
    const auto good = *BuildRequestFrame(ReadAllTemperaturesText(1));
    EXPECT_EQ(Receive(good), GetHEXString(good));
}

}  // namespace
