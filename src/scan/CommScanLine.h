#pragma once

#include "ScanLine.h"

#include <QPointer>

namespace serial {
class cComm;
}

namespace scan {

// The scan's line over the console's serial port object: while the scan has
// it, the object's 50 ms poll stands still and the scan reads the line
// library directly. The port object may go before this does (the window
// unloads mid-scan): the line then counts as lost.
class CommScanLine : public ScanLine {
public:
    explicit CommScanLine(serial::cComm& comm);

    void Begin() override;
    void End() override;
    bool Open() const override;
    LineFormat Format() const override;
    bool Write(const Bytes& frame) override;
    LineRead Read() override;

private:
    QPointer<serial::cComm> comm_;
};

}  // namespace scan
