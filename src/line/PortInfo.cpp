/*
 * Snapshots the port's state by value and classifies the line as Network when its device name
 * looks like a URL.
 */
#include "PortInfo.h"

#include "net/LineUrl.h"

namespace line {

PortInfo::PortInfo(const serial::cComm& port)
    : settings_(port.Settings()),
      format_(port.Format()),
      baudrate_(port.Baudrate()),
      openError_(port.LastOpenError()),
      device_(QString::fromStdString(port.DeviceName(port.Settings().PortNo))) {
    kind_ = net::LooksLikeUrl(device_) ? Kind::Network : Kind::Cable;
}

}  // namespace line
