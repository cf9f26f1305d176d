#include "StationScanner.h"

#include "ScanWindow.h"
#include "line/Lease.h"
#include "line/Line.h"
#include "line/MonitorSink.h"
#include "platform/MessageBox.h"
#include "serial/SerialLibrary.h"
#include "serial/cComm.h"

#include <QEvent>
#include <QWidget>

namespace scan {

StationScanner::StationScanner(line::Line& line, line::MonitorSink& monitor, QWidget& owner)
    : line_(line), monitor_(monitor), owner_(owner) {
    Connect();
}

StationScanner::~StationScanner() {
    // The owner is going: the engine only lets the line go, and the lease
    // goes back with the scanner.
    disconnect(&engine_, nullptr, this, nullptr);
    delete view_;
}

ScanWindow* StationScanner::Window() const { return view_; }

void StationScanner::Connect() {
    connect(&engine_, &StationScan::Trying, this, [this](int) { Progress(); });
    connect(&engine_, &StationScan::Sent, this, &StationScanner::OnSent);
    connect(&engine_, &StationScan::Heard, this, &StationScanner::OnHeard);
    connect(&engine_, &StationScan::Ended, this, &StationScanner::OnEnded);
    // The scan window goes when its owner closes, and the scan with it.
    owner_.installEventFilter(this);
}

void StationScanner::ConnectView() {
    connect(view_, &ScanWindow::StartWanted, this, [this](int turnaroundMs) { Start(turnaroundMs); });
    connect(view_, &ScanWindow::StopWanted, &engine_, &StationScan::Stop);
    connect(view_, &ScanWindow::Closed, &engine_, &StationScan::Stop);
    connect(view_, &ScanWindow::StationChosen, this, &StationScanner::StationChosen);
    connect(view_, &ScanWindow::AddToTrendWanted, this, &StationScanner::AddToTrend);
    // The exchange shows every request and reply, unless only the stations
    // found are wanted there: those are shown from here.
    connect(view_, &ScanWindow::OnlyFoundToMonitorChanged, &engine_, [this](bool only) { engine_.SetEcho(!only); });
}

void StationScanner::Click() {
    if (Running()) {
        view_->raise();
        view_->activateWindow();
        return;
    }
    if (!line_.PortOpen()) {
        platform::MessageBox(tr("串口未打开!"), platform::MsgIcon::Information);
        return;
    }
    if (!view_) {
        view_ = new ScanWindow(&owner_);
        ConnectView();
    }
    view_->show();
    view_->raise();
    Start(view_->TurnaroundMs());
}

bool StationScanner::Start(int turnaroundMs) {
    if (Running()) return false;
    // The port may have been closed since the window opened.
    if (!line_.PortOpen()) {
        platform::MessageBox(tr("串口未打开!"), platform::MsgIcon::Information);
        return false;
    }
    lease_ = line_.Borrow(tr("站点扫描"));
    if (!lease_) {
        // Somebody else holds the line: say who, rather than scan nothing.
        view_->SetHeld(line_.HeldMessage());
        return false;
    }
    view_->SetLine(LineText());
    view_->SetRunning(true);
    view_->SetStations(engine_);
    // Lost before the request in flight ended: the scan never began.
    connect(lease_.get(), &line::Lease::LineLost, this, [this] {
        if (!engine_.Running()) OnEnded(ScanEnd::LineLost);
    });
    lease_->WhenReady([this, turnaroundMs] { Begin(turnaroundMs); });
    return true;
}

void StationScanner::Begin(int turnaroundMs) {
    ScanSettings settings;
    settings.turnaroundMs = turnaroundMs;
    settings.echo = !view_ || !view_->OnlyFoundToMonitor();
    if (!lease_ || !engine_.Start(*lease_, line_.Port().Format(), settings)) {
        OnEnded(ScanEnd::LineLost);
        return;
    }
    if (engine_.Running() && view_) view_->SetStations(engine_);
}

void StationScanner::OnSent(int, const Bytes&) {}

void StationScanner::OnHeard(const Station& station) {
    // With only the stations found in the monitor, the exchange showed
    // nothing of the scan: each station found is shown here, its request
    // and its reply.
    const bool onlyFound = view_ && view_->OnlyFoundToMonitor();
    if (onlyFound && station.Found()) {
        monitor_.EchoFrame(line::MonitorSink::Direction::Sent, StationScan::RequestFor(station.address));
        monitor_.EchoFrame(line::MonitorSink::Direction::Received, station.reply);
    }
    if (view_) view_->SetStations(engine_);
}

void StationScanner::OnEnded(ScanEnd how) {
    lease_.reset();
    if (view_) {
        view_->SetStations(engine_);
        view_->SetEnd(how, engine_.FoundCount(), engine_.Total());
    }
}

void StationScanner::Progress() {
    if (view_) view_->SetProgress(engine_.Current(), engine_.Tried(), engine_.Total(), engine_.TimeLeftMs());
}

QString StationScanner::LineText() const {
    const serial::CommSettings& s = line_.Port().Settings();
    return tr("%1, %2, %3    站 %4 到 %5")
        .arg(QStringLiteral("COM%1").arg(s.PortNo))
        .arg(line_.Port().Baudrate())
        .arg(serial::CharFormatText(s))
        .arg(StationScan::kFirstStation)
        .arg(StationScan::kLastStation);
}

bool StationScanner::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &owner_ && event->type() == QEvent::Close) {
        engine_.Stop();
        if (view_) view_->close();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace scan
