// What the line tells of its port, by value: the number as the user chose
// it, what it opens, the kind of line, the settings and the character's
// format, and why the last open failed.
#include "FakeSerialLibrary.h"
#include "line/Line.h"
#include "platform/ManualTime.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using OpenError = serial::SerialLibrary::OpenError;
using Kind = line::PortInfo::Kind;

TEST(PortInfo, TellsWhatThePortIsWithoutHandingItOut) {
    struct Case {
        const char* how;
        int port;
        std::string device;
        int baud, stopBits, parity;
        std::optional<OpenError> refused;  // the port will not open, for this reason
        Kind kind;
        const char* charFormat;
        long baudrate;
        int bitsPerChar;
        OpenError lastError;
    };
    const Case cases[] = {
        {"a cable at 9600 8N1", 3, "/dev/ttyUSB0", 9600, 0, 0, std::nullopt, Kind::Cable, "8-N-1", 9600, 10,
         OpenError::None},
        {"a network line at 19200 8E2", 4, "rtu+tcp://10.0.0.5:4001", 19200, 1, 2, std::nullopt, Kind::Network, "8-E-2",
         19200, 12, OpenError::None},
        {"a port held elsewhere", 5, "/dev/ttyS0", 9600, 0, 1, OpenError::Busy, Kind::Cable, "8-O-1", 9600, 11,
         OpenError::Busy},
    };
    platform::ManualTime::enable(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        FakeSerialLibrary lib;
        lib.devices[c.port] = c.device;
        if (c.refused) {
            lib.refuseOpen = {c.port};
            lib.openErrors[c.port] = *c.refused;
        }
        line::Line link(lib);
        link.Open(c.port, c.baud, c.stopBits, c.parity);
        const line::PortInfo info = link.Port();
        EXPECT_EQ(info.Name().toStdString(), "COM" + std::to_string(c.port));
        EXPECT_EQ(info.Device().toStdString(), c.device);
        EXPECT_EQ(info.LineKind(), c.kind);
        EXPECT_EQ(info.PortOpen(), !c.refused);
        EXPECT_EQ(info.Settings().PortNo, c.port);
        EXPECT_EQ(info.CharFormat().toStdString(), c.charFormat);
        EXPECT_EQ(info.Baudrate(), c.baudrate);
        EXPECT_EQ(info.Format().bitsPerChar, c.bitsPerChar);
        EXPECT_EQ(info.LastOpenError(), c.lastError);
        link.Close();
        EXPECT_TRUE(info.PortOpen() == !c.refused) << "a value: it stays as it was told";
    }
    platform::ManualTime::disable();
}

}  // namespace
