#pragma once

#include "protocol/Bytes.h"

#include <QCoreApplication>

namespace console {

class frmMain;

// The window's side of auto-detection: the hidden auto-find button, the
// keyboard shortcuts that reach it, and the monitor lines and selections that
// the engine's events produce.
class AutoFind {
    Q_DECLARE_TR_FUNCTIONS(console::AutoFind)

public:
    explicit AutoFind(frmMain& window);

    void Connect();
    // Handler of Command1: blanks the fields, builds the probe and starts a new engine.
    void Click();
    // Ctrl+F and F3: the button is invisible, so the keys press it; with the
    // port open they say why nothing happens.
    void Shortcut();

    void OnStartDetect(int port, int baudrate);
    void OnRecvData(Bytes& outData, bool& isContinue);
    void OnEndDetect(int port, int baudrate, bool isOK);
    void OnAllOK();

private:
    bool Detecting() const;

    frmMain& w_;
};

}  // namespace console
