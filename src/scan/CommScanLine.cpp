#include "CommScanLine.h"

#include "serial/SerialLibrary.h"
#include "serial/cComm.h"

namespace scan {

namespace {

constexpr int kStartAndDataBits = 9;

}  // namespace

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

LineFormat CommScanLine::Format() const {
    if (!comm_) return {};
    const serial::CommSettings& s = comm_->Settings();
    LineFormat f;
    f.baud = comm_->Baudrate();
    f.bitsPerChar = kStartAndDataBits + (s.ParityCode != serial::SerialLibrary::kParityNone ? 1 : 0) +
                    (s.StopBitsCode == serial::SerialLibrary::kStop2 ? 2 : 1);
    return f;
}

bool CommScanLine::Write(const Bytes& frame) { return Open() && comm_->SendData(frame); }

LineRead CommScanLine::Read() {
    LineRead r;
    if (!Open()) {
        r.lost = true;
        return r;
    }
    r.bytes = comm_->ReadNow();
    r.at = platform::GetTickCount();
    r.lost = !comm_->PortOpen();
    return r;
}

}  // namespace scan
