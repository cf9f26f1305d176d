#pragma once

#include "WireTime.h"
#include "protocol/Bytes.h"

#include <QMetaObject>
#include <QPointer>

#include <functional>

class QObject;

namespace serial {

class cComm;

// The port as a listener has it: it hears every byte on the line, past the
// port's own poll, and writes none. A copy names the same port; it turns
// null when the port object goes.
class PortReader {
public:
    PortReader() = default;
    explicit PortReader(cComm* port);

    explicit operator bool() const { return !port_.isNull(); }
    bool PortOpen() const;
    // The port number it was opened with, for the line library's device.
    int PortNo() const;
    LineFormat Format() const;
    // What the line holds right now (see cComm::ReadNow).
    Bytes ReadNow();
    // The port's poll stands still while the reader reads, and runs again after.
    void PausePolling();
    void ResumePolling();
    // fn runs, while context lives, when the device behind the port goes
    // (the port is closed already).
    QMetaObject::Connection WhenLost(QObject* context, std::function<void()> fn);

private:
    QPointer<cComm> port_;
};

}  // namespace serial
