#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace serial {

// Which device each COM number opens. Entries of the settings' [Ports] come
// first; every other serial device the system lists takes the lowest free
// numbers in natural name order (ttyS2 before ttyS10). A pseudo-terminal is
// reached only through [Ports]. On Windows COMn is simply COMn.
class PortMap {
public:
    static constexpr int kFirst = 1;
    static constexpr int kLast = 100;

    PortMap() = default;
    PortMap(const QMap<int, QString>& configured, const QStringList& systemDevices);

    // [Ports] of the application's settings and the system's serial devices.
    static PortMap Load(const QString& app);
    // "COM7" gives 7; anything else gives 0.
    static int ComNumber(const QString& key);

    QString DeviceFor(int comNumber) const { return devices_.value(comNumber); }
    const QMap<int, QString>& Devices() const { return devices_; }

private:
    QMap<int, QString> devices_;
};

}  // namespace serial
