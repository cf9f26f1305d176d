#pragma once

#include "Layout.h"
#include "MonitorLine.h"

#include <QHash>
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
}  // namespace console

// The console's one working window: owns the serial port object for its whole
// life, the port panel, the monitor and the command fields. Load runs when it
// is created, Unload when it closes.
class frmMain : public QWidget {
    Q_OBJECT
public:
    // The line library outlives the window; the program's entry makes it.
    explicit frmMain(SerialLibrary* library, QWidget* parent = nullptr);
    ~frmMain() override;

    const console::Controls& Ui() const { return ui_; }
    cComm& Comm() { return *oComm; }
    platform::Timer& PollTimer() { return *timerPCComm; }
    platform::Timer& ReplyTimer() { return *Timer1; }

    void SetButtonState();
    // The monitor gets the text and a line break at its end; it scrolls there.
    // Frames sent and received and detection steps are MonitorLine::Record.
    void AppendMonitor(const QString& text, console::MonitorLine kind = console::MonitorLine::Plain);
    QString MonitorText() const;

    // Kind of reply expected: a view of the exchange; -1 while detecting.
    std::int32_t CmdType() const;
    bool AllowMonitor = true;

    // The line to the module: every request goes through it.
    console::Exchange& Line() { return *exchange_; }

    // While detection (or a scan) holds the line, every control that would
    // send or change the port is disabled; releasing puts each back as it was.
    void HoldLine(bool held);
    bool LineHeld() const { return !heldState_.isEmpty(); }

    static QString Caption();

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
    void OnLineLost();
    QString OpenFailure(int port, int baud, int result) const;
    void SelectStoredPort(int count);

    console::Controls ui_;
    SerialLibrary* library_ = nullptr;
    platform::Timer* timerPCComm = nullptr;
    platform::Timer* Timer1 = nullptr;
    cAutoComm* oAC = nullptr;  // a child: a deletion still pending at close cannot leak
    std::unique_ptr<cComm> oComm;
    std::unique_ptr<console::Exchange> exchange_;
    QHash<QWidget*, bool> heldState_;
    std::unique_ptr<console::Commands> commands_;
    std::unique_ptr<console::Replies> replies_;
    std::unique_ptr<console::AutoFind> autoFind_;
    std::unique_ptr<console::StationScanner> scanner_;
    bool unloaded_ = false;
    bool centred_ = false;
};
