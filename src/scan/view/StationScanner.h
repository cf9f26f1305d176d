#pragma once

#include "protocol/Bytes.h"
#include "scan/StationScan.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

class QWidget;

namespace line {
class Lease;
class Line;
class MonitorSink;
}  // namespace line

namespace scan {

class ScanWindow;

// The station scan as the user drives it: shows the scan window, takes the
// line's lease for as long as the scan runs (it starts once the request in
// flight has ended, and ends, however the scan ends, by giving the lease
// back), and echoes requests and replies to the monitor.
class StationScanner : public QObject {
    Q_OBJECT
public:
    // The line and the monitor outlive the scanner; the scan window is the
    // owner's child, and closes with it.
    StationScanner(line::Line& line, line::MonitorSink& monitor, QWidget& owner);
    ~StationScanner() override;

    // With the port open, shows the window and scans.
    void Click();
    bool Running() const { return engine_.Running() || lease_ != nullptr; }
    ScanWindow* Window() const;
    const StationScan& Engine() const { return engine_; }

signals:
    // The user picked a station in the list.
    void StationChosen(int address);
    // The user asked for these stations in the trend.
    void AddToTrend(const QList<int>& addresses);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Connect();
    void ConnectView();
    bool Start(int turnaroundMs);
    void Begin(int turnaroundMs);
    void OnSent(int address, const Bytes& frame);
    void OnHeard(const Station& station);
    void OnEnded(ScanEnd how);
    void Progress();
    QString LineText() const;

    line::Line& line_;
    line::MonitorSink& monitor_;
    QWidget& owner_;
    StationScan engine_;
    std::unique_ptr<line::Lease> lease_;
    QPointer<ScanWindow> view_;
};

}  // namespace scan
