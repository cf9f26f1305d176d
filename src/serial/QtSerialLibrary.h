#pragma once

#include "PortMap.h"
#include "SerialLibrary.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>

class QIODevice;
class QSerialPort;

namespace serial {

// The line library over QSerialPort. COM numbers reach devices through a
// PortMap. A pseudo-terminal keeps no parity and has no modem lines, so on
// one those settings count as done; a real port that refuses a setting fails.
// QSerialPort's lock file keeps a port that another program holds from opening.
class QtSerialLibrary : public SerialLibrary {
public:
    // `reload` makes the map anew for Rescan; without it the map stays as given.
    explicit QtSerialLibrary(PortMap map, std::function<PortMap()> reload = {});
    ~QtSerialLibrary() override;

    int sio_open(int port) override;
    int sio_close(int port) override;
    int sio_ioctl(int port, int baudCode, int mode) override;
    int sio_flowctrl(int port, int mode) override;
    int sio_DTR(int port, int level) override;
    int sio_RTS(int port, int level) override;
    long sio_getbaud(int port) override;
    int sio_read(int port, char* buf, int len) override;
    int sio_write(int port, const char* buf, int len) override;
    int sio_GetWriteTimeouts(int port, std::uint32_t* totalMs) override;
    int sio_SetWriteTimeouts(int port, std::uint32_t totalMs) override;
    int sio_SetLowLatency(int port, bool on) override;

    OpenError LastOpenError(int port) const override;
    std::string DeviceName(int port) const override { return map_.DeviceFor(port).toStdString(); }
    void Rescan() override;
    const PortMap& Map() const { return map_; }
    QIODevice* Device(int port) override;

private:
    struct Port;
    Port* Find(int port);
    bool Gone(int port) const;
    static OpenError Classify(const QString& device, int qtError);

    PortMap map_;
    std::function<PortMap()> reload_;
    std::map<int, std::unique_ptr<Port>> ports_;
    std::map<int, OpenError> openErrors_;
};

}  // namespace serial
