#pragma once

#include <modbus.h>

#include <cerrno>
#include <memory>
#include <string>

// A libmodbus RTU context on a device at 9600 bit/s, 8N1, talking to station 1.
struct RtuClose {
    void operator()(modbus_t* ctx) const {
        modbus_close(ctx);
        modbus_free(ctx);
    }
};
using RtuContext = std::unique_ptr<modbus_t, RtuClose>;

// Connected, or empty with error saying which step failed.
inline RtuContext ConnectRtu(const std::string& device, std::string& error) {
    modbus_t* ctx = modbus_new_rtu(device.c_str(), 9600, 'N', 8, 1);
    if (!ctx) {
        error = "modbus_new_rtu: " + std::string(modbus_strerror(errno));
        return {};
    }
    if (modbus_set_slave(ctx, 1) != 0 || modbus_connect(ctx) != 0) {
        error = "modbus connect: " + std::string(modbus_strerror(errno));
        modbus_free(ctx);
        return {};
    }
    return RtuContext(ctx);
}
