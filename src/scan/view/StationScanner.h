#pragma once

#include "protocol/Bytes.h"
#include "scan/CommScanLine.h"
#include "scan/StationScan.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace serial {
class cComm;
}

namespace console {

class Exchange;
class frmMain;
class ScanWindow;

// The station scan behind the main window's "站点扫描" button (Ctrl+Shift+F):
// borrows the line from the exchange for as long as the scan runs, however
// it ends, shows the scan window, echoes requests and replies to the monitor
// and puts a chosen station's address into "地址".
class StationScanner : public QObject {
    Q_OBJECT
public:
    StationScanner(frmMain& window, Exchange& exchange, serial::cComm& comm);
    ~StationScanner() override;

    // What the button does: with the port open, shows the window and scans.
    void Click();
    bool Running() const { return engine_.Running(); }
    ScanWindow* Window() const;
    const scan::StationScan& Engine() const { return engine_; }

signals:
    // The scan holds the line: the window keeps its command buttons and port
    // panel still until the scan ends.
    void ScanRunning(bool running);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Connect();
    void ConnectView();
    bool Start(int turnaroundMs);
    void OnSent(int address, const Bytes& frame);
    void OnHeard(const scan::Station& station);
    void OnEnded(scan::ScanEnd how);
    void Progress();
    void Echo(const QString& prefix, const Bytes& bytes);
    QString LineText() const;

    frmMain& w_;
    Exchange& exchange_;
    QPointer<serial::cComm> comm_;
    scan::CommScanLine line_;
    scan::StationScan engine_;
    QPointer<ScanWindow> view_;
};

}  // namespace console
