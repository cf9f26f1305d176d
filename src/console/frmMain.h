#pragma once

#include "Layout.h"
#include "MonitorLine.h"
#include "PortProblems.h"

#include <QHash>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>

namespace detect {
class cAutoComm;
}
namespace serial {
class cComm;
class SerialLibrary;
}  // namespace serial
namespace platform {
class Timer;
}
namespace console {

class AutoFind;
class Commands;
class Exchange;
class Replies;
class StationScanner;

// The console's one working window: owns the serial port object for its whole
// life, the port panel, the monitor and the command fields. Load runs when it
// is created, Unload when it closes.
class frmMain : public QWidget {
    Q_OBJECT
public:
    // The line library outlives the window; the program's entry makes it.
    explicit frmMain(serial::SerialLibrary* library, QWidget* parent = nullptr);
    ~frmMain() override;

    const Controls& Ui() const { return ui_; }
    serial::cComm& Comm() { return *oComm; }
    platform::Timer& PollTimer() { return *timerPCComm; }
    platform::Timer& ReplyTimer() { return *Timer1; }

    void SetButtonState();
    // The monitor gets the text and a line break at its end; it scrolls there.
    // Frames sent and received and detection steps are MonitorLine::Record.
    void AppendMonitor(const QString& text, MonitorLine kind = MonitorLine::Plain);
    QString MonitorText() const;

    // Kind of reply expected: a view of the exchange; -1 while detecting.
    std::int32_t CmdType() const;
    bool AllowMonitor = true;

    // The line to the module: every request goes through it.
    Exchange& Line() { return *exchange_; }

    // While detection (or a scan) holds the line, every control that would
    // send or change the port is disabled; releasing puts each back as it was.
    void HoldLine(bool held);
    bool LineHeld() const { return !heldState_.isEmpty(); }

    static QString Caption();

    StationScanner& Scanner() { return *scanner_; }

    Commands& Buttons() { return *commands_; }
    Replies& ReplyHandling() { return *replies_; }

    // The auto-detect engine; none between a finished detection and the next.
    detect::cAutoComm* AutoComm() const { return oAC; }
    // Releases the current engine and makes a fresh one.
    detect::cAutoComm& ReplaceAutoComm();
    // Deferred: the engine may be inside its own tick (its AllOK).
    void ReleaseAutoComm();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Load();
    void Unload();
    void ConnectSignals();
    // Lists the ports that open; `again`: the list is made anew while the
    // window runs, keeping the selected port and asking nothing modal.
    void FillPortList(bool again = false);
    void RemakePortList();
    void OpenPort();
    void ClosePort();
    void ClearMonitor();
    void SetLineSettingsEnabled(bool on);
    void OnLineLost();
    QString OpenFailure(int port, int baud, int result) const;
    void SelectStoredPort(int count);

    Controls ui_;
    serial::SerialLibrary* library_ = nullptr;
    platform::Timer* timerPCComm = nullptr;
    platform::Timer* Timer1 = nullptr;
    detect::cAutoComm* oAC = nullptr;  // a child: a deletion still pending at close cannot leak
    std::unique_ptr<serial::cComm> oComm;
    std::unique_ptr<Exchange> exchange_;
    QHash<QWidget*, bool> heldState_;
    PortProblems portProblems_;
    std::unique_ptr<Commands> commands_;
    std::unique_ptr<Replies> replies_;
    std::unique_ptr<AutoFind> autoFind_;
    std::unique_ptr<StationScanner> scanner_;
    bool unloaded_ = false;
    bool centred_ = false;
};

}  // namespace console
