#pragma once

#include "Layout.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>

class cAutoComm;
class cComm;
class SerialLibrary;
namespace platform {
class Timer;
}
namespace console {
class AutoFind;
class Commands;
class Exchange;
class Replies;
class StationScanner;
}

// The console's one working window: owns the serial port object for its whole
// life, the port panel, the monitor and the command fields. Load runs when it
// is created, Unload when it closes.
class frmMain : public QWidget {
    Q_OBJECT
public:
    // Without a library the window uses the system's serial ports.
    explicit frmMain(SerialLibrary* library = nullptr, QWidget* parent = nullptr);
    ~frmMain() override;

    const console::Controls& Ui() const { return ui_; }
    cComm& Comm() { return *oComm; }
    platform::Timer& PollTimer() { return *timerPCComm; }
    platform::Timer& ReplyTimer() { return *Timer1; }

    void SetButtonState();
    // The monitor gets the text and a line break at its end; it scrolls there.
    void AppendMonitor(const QString& text);
    QString MonitorText() const;

    std::int32_t CmdType = 0;  // kind of reply expected; -1 while detecting
    bool AllowMonitor = true;

    static QString Caption();

    // Stand-in until the window's exchange is wired in: an exchange over a
    // port object of its own that never opens, so that it takes no bytes
    // from the reply handling above. The station scan borrows from it.
    console::Exchange& Line();
    console::StationScanner& Scanner() { return *scanner_; }

    console::Commands& Buttons() { return *commands_; }
    console::Replies& ReplyHandling() { return *replies_; }

    // The auto-detect engine; none between a finished detection and the next.
    cAutoComm* AutoComm() const { return oAC; }
    // Releases the current engine and makes a fresh one.
    cAutoComm& ReplaceAutoComm();
    // Deferred: the engine may be inside its own tick (its AllOK).
    void ReleaseAutoComm();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Load();
    void Unload();
    void ConnectSignals();
    void FillPortList();
    void OpenPort();
    void ClosePort();
    void ClearMonitor();
    void SetLineSettingsEnabled(bool on);

    console::Controls ui_;
    std::unique_ptr<SerialLibrary> ownLibrary_;
    SerialLibrary* library_ = nullptr;
    platform::Timer* timerPCComm = nullptr;
    platform::Timer* Timer1 = nullptr;
    cAutoComm* oAC = nullptr;  // a child: a deletion still pending at close cannot leak
    std::unique_ptr<cComm> oComm;
    std::unique_ptr<console::Commands> commands_;
    std::unique_ptr<console::Replies> replies_;
    std::unique_ptr<console::AutoFind> autoFind_;
    console::Exchange* exchange_ = nullptr;  // a child, with its stand-in port object
    std::unique_ptr<console::StationScanner> scanner_;
    bool unloaded_ = false;
    bool centred_ = false;
};
