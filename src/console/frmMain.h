#pragma once

#include "Layout.h"
#include "MonitorEntry.h"
#include "PortProblems.h"

#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>

namespace line {
class Line;
}
namespace scan {
class StationScanner;
}

namespace console {

class AutoFind;
class Commands;
class Replies;

// The console's one working window: the port panel, the monitor and the
// command fields over the line it is given. Load runs when it is created,
// Unload when it closes. Whether its sending buttons and port panel are
// enabled follows from two facts only: the port is open, and another user
// holds the line.
class frmMain : public QWidget {
    Q_OBJECT
public:
    // The line outlives the window; the program's composition root makes it.
    explicit frmMain(line::Line& line, QWidget* parent = nullptr);
    ~frmMain() override;

    const Controls& Ui() const { return ui_; }
    Commands& Buttons() { return *commands_; }

    void SetButtonState();
    // The monitor gets the text and a line break at its end; it scrolls there.
    // Frames sent and received and detection steps are MonitorEntry::Record.
    void AppendMonitor(const QString& text, MonitorEntry kind = MonitorEntry::Plain);
    QString MonitorText() const;
    // Whether frames sent and received reach the monitor at all.
    void SetAllowMonitor(bool allow);

    // Kind of reply expected: a view of the exchange; -1 while detecting.
    std::int32_t CmdType() const;

    static QString Caption();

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
    void OnLineLost();
    QString OpenFailure(int port, int baud, int result) const;
    void SelectStoredPort(int count);

    Controls ui_;
    line::Line& line_;
    PortProblems portProblems_;
    std::unique_ptr<Replies> replies_;
    std::unique_ptr<Commands> commands_;
    AutoFind* autoFind_ = nullptr;  // children: gone with the window
    scan::StationScanner* scanner_ = nullptr;
    bool unloaded_ = false;
    bool centred_ = false;
};

}  // namespace console
