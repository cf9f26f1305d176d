#pragma once

#include "ScanLine.h"

#include <QPointer>

class cComm;

// The scan's line over the console's serial port object: while the scan has
// it, the object's 50 ms poll stands still and the scan reads the line
// library directly. The port object may go before this does (the window
// unloads mid-scan): the line then counts as lost.
class CommScanLine : public scan::ScanLine {
public:
    explicit CommScanLine(cComm& comm);

    void Begin() override;
    void End() override;
    bool Open() const override;
    scan::LineFormat Format() const override;
    bool Write(const Bytes& frame) override;
    scan::LineRead Read() override;

private:
    QPointer<cComm> comm_;
};
