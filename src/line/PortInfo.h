#pragma once

#include "serial/SerialLibrary.h"
#include "serial/WireTime.h"
#include "serial/cComm.h"

#include <QString>

namespace line {

// What the line's port is, by value: taken when asked, so that whoever
// describes the line (a record, a window's title, a message, the timing of
// a watch) reads it without holding the port itself, which only the line
// and detection drive.
class PortInfo {
public:
    // A serial device (a cable, an adapter, a pseudo-terminal) or a line over
    // the network (its port name a line address).
    enum class Kind { Cable, Network };

    explicit PortInfo(const serial::cComm& port);

    // "COM3": the number the user chose.
    QString Name() const { return QStringLiteral("COM%1").arg(settings_.PortNo); }
    // What the number opens: a device path or a line address; empty if unknown.
    const QString& Device() const { return device_; }
    Kind LineKind() const { return kind_; }
    serial::CommSettings Settings() const { return settings_; }
    bool PortOpen() const { return settings_.PortOpen; }
    // As cComm has them: the rate the last open set, the character's bits.
    long Baudrate() const { return baudrate_; }
    serial::LineFormat Format() const { return format_; }
    // The character's format as a technician writes it: "8-N-1".
    QString CharFormat() const { return serial::CharFormatText(settings_); }
    // Why the last open failed.
    serial::SerialLibrary::OpenError LastOpenError() const { return openError_; }

private:
    serial::CommSettings settings_;
    serial::LineFormat format_;
    long baudrate_ = 0;
    serial::SerialLibrary::OpenError openError_ = serial::SerialLibrary::OpenError::None;
    QString device_;
    Kind kind_ = Kind::Cable;
};

}  // namespace line
