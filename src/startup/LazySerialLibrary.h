#pragma once

#include "net/NetworkLibrary.h"
#include "serial/QtSerialLibrary.h"

#include <QObject>
#include <QString>

#include <memory>

namespace startup {

// The real line library, made while the splash stands. Listing the system's
// serial devices reads every tty under /sys (some 20 ms on a machine with
// sixty of them); made before the splash it delays the splash, made with the
// main window it delays that. Its map is made again from the same settings
// whenever the window asks for a fresh port list. A [Ports] entry that is a
// network address is a line over the network.
class LazySerialLibrary {
public:
    // `app`: whose settings' [Ports] map COM numbers to devices.
    explicit LazySerialLibrary(QString app);
    ~LazySerialLibrary();

    // Makes the library once the event loop turns, that is behind the splash
    // that is up by then.
    void MakeSoon();
    // The library, made now if it is not yet.
    serial::SerialLibrary& Get();

private:
    QString app_;
    std::unique_ptr<serial::QtSerialLibrary> serial_;
    std::unique_ptr<net::NetworkLibrary> library_;
    // The queued making ends with this object: gone before the loop turns, nothing runs.
    QObject queue_;
};

}  // namespace startup
