#pragma once

class frmMain;

namespace console {

// Reply handling of the main window: a burst's end restarts the settle timer;
// when it fires, the bytes are taken, CRC-tested, decoded by CmdType into the
// window and echoed to the monitor.
class Replies {
public:
    static constexpr int kSettleMs = 300;

    explicit Replies(frmMain& window);

    void OnComm();
    void OnSettled();
    void HandleReply();

private:
    frmMain& w_;
};

}  // namespace console
