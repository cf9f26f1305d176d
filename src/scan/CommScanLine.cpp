/*
 * Adapts the console's serial port object to the scan's line. Begin pauses the object's poll and
 * drops the bytes it had gathered, End resumes the poll, and Read takes what the line holds with a
 * tick stamp.
 */
#include "CommScanLine.h"

#include "serial/SerialLibrary.h"
#include "serial/cComm.h"

namespace scan {

CommScanLine::CommScanLine(serial::cComm& comm) : comm_(&comm) {}

void CommScanLine::Begin() {
    if (!comm_) return;
    comm_->PausePolling();
    // What the poll gathered before belongs to nobody the scan asks.
    if (comm_->DataLen() > 0) comm_->GetData();
}

void CommScanLine::End() {
    if (comm_) comm_->ResumePolling();
}

bool CommScanLine::Open() const { return comm_ && comm_->PortOpen(); }

LineFormat CommScanLine::Format() const { return comm_ ? comm_->Format() : LineFormat{}; }

bool CommScanLine::Write(const Bytes& frame) { return Open() && comm_->SendData(frame); }

LineRead CommScanLine::Read() {
    LineRead r;
    if (!Open()) {
        r.lost = true;
        return r;
    }
    r.bytes = comm_->ReadNow();
    r.at = platform::GetTickCount();
    // The port can close during the read; the bytes already taken are returned, with lost set.
    r.lost = !comm_->PortOpen();
    return r;
}

}  // namespace scan
