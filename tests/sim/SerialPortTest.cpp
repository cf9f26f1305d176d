// The console's own serial class against the virtual module at 56000: on Linux
// QSerialPort sets that rate with termios2 BOTHER, and the settings it makes
// afterwards must not lose it.

#include "Module1.h"
#include "PtyTransport.h"
#include "RegisterMap.h"

#include <QByteArray>
#include <QSerialPort>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

using namespace kv27;
using namespace kv27::sim;

namespace {

// Leaves the line at 9600, so that only QSerialPort can bring it to 56000.
bool SetLineTo9600(const std::string& path) {
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0) return false;
    termios t{};
    const bool ok = tcgetattr(fd, &t) == 0 && cfsetspeed(&t, B9600) == 0 && tcsetattr(fd, TCSANOW, &t) == 0;
    close(fd);
    return ok;
}

// Upper bound for a reply that should come; reaching it fails the test, it measures nothing.
constexpr int kReplyGuardMs = 5000;
constexpr std::uint8_t k56000Position = 9;

TEST(QSerialPortAt56000, TheSimAnswers) {
    struct Case {
        const char* what;
        bool rateBeforeOpen;
        bool echo;
    };
    const Case cases[] = {
        {"rate set after open, then the stop bits, as the console does", false, false},
        {"rate set before open", true, false},
        {"through an echoing adapter", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ModuleConfig config;
        config.baudPosition = k56000Position;
        config.id = 0x0042;
        VirtualModule module(config, SteadyMs);
        TransportOptions options;
        options.echo = c.echo;
        std::string error;
        auto transport = PtyTransport::Open(module, options, error);
        ASSERT_TRUE(transport) << error;
        ASSERT_TRUE(SetLineTo9600(transport->SlavePath()));
        ASSERT_EQ(transport->Line()->baud, 9600u);
        transport->Start();

        QSerialPort port(QString::fromStdString(transport->SlavePath()));
        if (c.rateBeforeOpen) {
            ASSERT_TRUE(port.setBaudRate(56000));
        }
        ASSERT_TRUE(port.open(QIODevice::ReadWrite)) << port.errorString().toStdString();
        if (!c.rateBeforeOpen) {
            ASSERT_TRUE(port.setBaudRate(56000));
            ASSERT_TRUE(port.setParity(QSerialPort::NoParity));
            ASSERT_TRUE(port.setStopBits(QSerialPort::OneStop));
        }
        ASSERT_TRUE(transport->Line().has_value());
        EXPECT_EQ(transport->Line()->baud, 56000u);

        const Bytes request = BuildRequestFrame(ReadIdText(1)).value();
        Bytes expected = c.echo ? request : Bytes{};
        const Bytes reply = BuildRequestFrame("01 03 02 00 42").value();
        expected.insert(expected.end(), reply.begin(), reply.end());
        port.write(reinterpret_cast<const char*>(request.data()), static_cast<qint64>(request.size()));
        ASSERT_TRUE(port.waitForBytesWritten(kReplyGuardMs));
        QByteArray got;
        while (got.size() < static_cast<qsizetype>(expected.size()) && port.waitForReadyRead(kReplyGuardMs)) {
            got += port.readAll();
        }
        EXPECT_EQ(GetHEXString(Bytes(got.begin(), got.end())), GetHEXString(expected));
        port.close();
        transport->Stop();
    }
}

}  // namespace
