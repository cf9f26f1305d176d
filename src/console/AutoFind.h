#pragma once

#include "detect/cAutoComm.h"
#include "protocol/Bytes.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace line {
class Lease;
class Line;
}  // namespace line
namespace platform {
class Timer;
}

namespace console {

class frmMain;

// The window's side of auto-detection: the hidden auto-find button, the
// keyboard shortcuts that reach it, the line's lease for as long as
// detection runs, and the monitor lines and selections that the engine's
// events produce.
class AutoFind : public QObject {
    Q_OBJECT
public:
    // A child of the window; the line outlives both.
    AutoFind(frmMain& window, line::Line& line);
    ~AutoFind() override;

    void Connect();
    // Handler of Command1: blanks the fields, builds the probe, takes the
    // line and starts a new engine on it.
    void Click();
    // Ctrl+F and F3: the button is invisible, so the keys press it; with the
    // port open they say why nothing happens.
    void Shortcut();
    // Ends a detection that is running (the window closes) and gives the line back.
    void Stop();

    // The engine of the detection running; none between a finished
    // detection and the next.
    detect::cAutoComm* Engine() const { return engine_; }

    void OnStartDetect(int port, int baudrate);
    void OnRecvData(Bytes& outData, bool& isContinue);
    void OnEndDetect(int port, int baudrate, bool isOK);
    void OnAllOK();

private:
    void Begin(const Bytes& probe);
    // Deferred: the engine may be inside its own tick (its AllOK).
    void ReleaseEngine();
    bool Detecting() const;

    frmMain& w_;
    line::Line& line_;
    // Detection's own settle timer: the exchange's is the exchange's.
    platform::Timer* settle_;
    QPointer<detect::cAutoComm> engine_;
    std::unique_ptr<line::Lease> lease_;
};

}  // namespace console
