#include "StationScanner.h"
#include "ControlNames.h"

#include "Commands.h"
#include "Exchange.h"
#include "Layout.h"
#include "Replies.h"
#include "ScanWindow.h"
#include "frmMain.h"
#include "platform/MessageBox.h"
#include "serial/SerialLibrary.h"
#include "serial/cComm.h"

#include <QComboBox>
#include <QEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

namespace console {
namespace {

const QString kButton = QString::fromLatin1(ctl::cmdScan);

QString Parity(int code) {
    switch (code) {
        case serial::SerialLibrary::kParityOdd: return QStringLiteral("O");
        case serial::SerialLibrary::kParityEven: return QStringLiteral("E");
        default: return QStringLiteral("N");
    }
}

}  // namespace

StationScanner::StationScanner(frmMain& window, Exchange& exchange, serial::cComm& comm)
    : w_(window), exchange_(exchange), comm_(&comm), line_(comm), engine_(line_) {
    Connect();
}

StationScanner::~StationScanner() {
    // The window is going: the port object and the exchange may be gone
    // already, so nothing is handed back; the engine only lets the line go.
    disconnect(&engine_, nullptr, this, nullptr);
    delete view_;
}

ScanWindow* StationScanner::Window() const { return view_; }

void StationScanner::Connect() {
    connect(w_.Ui().Button(kButton), &QPushButton::clicked, this, &StationScanner::Click);
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), &w_);
    connect(shortcut, &QShortcut::activated, this, [this] {
        if (w_.Ui().Button(kButton)->isEnabled()) Click();
    });
    connect(&engine_, &scan::StationScan::Trying, this, [this](int) { Progress(); });
    connect(&engine_, &scan::StationScan::Sent, this, &StationScanner::OnSent);
    connect(&engine_, &scan::StationScan::Heard, this, &StationScanner::OnHeard);
    connect(&engine_, &scan::StationScan::Ended, this, &StationScanner::OnEnded);
    // The scan window goes when the main window closes, and the scan with it.
    w_.installEventFilter(this);
}

void StationScanner::ConnectView() {
    connect(view_, &ScanWindow::StartWanted, this, [this](int turnaroundMs) { Start(turnaroundMs); });
    connect(view_, &ScanWindow::StopWanted, &engine_, &scan::StationScan::Stop);
    connect(view_, &ScanWindow::Closed, &engine_, &scan::StationScan::Stop);
    connect(view_, &ScanWindow::StationChosen, this,
            [this](int address) { w_.Ui().Text(ctl::Slaveaddr)->setText(QString::number(address)); });
}

void StationScanner::Click() {
    if (engine_.Running()) {
        view_->raise();
        view_->activateWindow();
        return;
    }
    if (!comm_ || !comm_->PortOpen()) {
        platform::MessageBox(Commands::tr("串口未打开!"), platform::MsgIcon::Information);
        return;
    }
    if (!view_) {
        view_ = new ScanWindow(&w_);
        ConnectView();
    }
    view_->show();
    view_->raise();
    Start(view_->TurnaroundMs());
}

bool StationScanner::Start(int turnaroundMs) {
    if (engine_.Running()) return false;
    // The port may have been closed since the window opened.
    if (!line_.Open()) {
        platform::MessageBox(Commands::tr("串口未打开!"), platform::MsgIcon::Information);
        return false;
    }
    // Detection holds the line.
    if (exchange_.Lent()) return false;
    view_->SetLine(LineText());
    view_->SetRunning(true);
    exchange_.Lend();
    emit ScanRunning(true);
    scan::ScanSettings settings;
    settings.turnaroundMs = turnaroundMs;
    view_->SetStations(engine_);
    if (!engine_.Start(settings)) {
        OnEnded(scan::ScanEnd::LineLost);
        return false;
    }
    if (engine_.Running()) view_->SetStations(engine_);
    return true;
}

void StationScanner::OnSent(int, const Bytes& frame) {
    if (!view_ || !view_->OnlyFoundToMonitor()) Echo(Replies::tr("发送: "), frame);
}

void StationScanner::OnHeard(const scan::Station& station) {
    const bool onlyFound = view_ && view_->OnlyFoundToMonitor();
    if (onlyFound && station.Found()) Echo(Replies::tr("发送: "), scan::StationScan::RequestFor(station.address));
    // As for the buttons, a burst the CRC refuses never reaches the monitor.
    const bool wellFormed = station.verdict != scan::Verdict::Collision;
    if (wellFormed && (!onlyFound || station.Found())) Echo(Replies::tr("接收: "), station.reply);
    if (view_) view_->SetStations(engine_);
}

void StationScanner::OnEnded(scan::ScanEnd how) {
    exchange_.TakeBack();
    if (view_) {
        view_->SetStations(engine_);
        view_->SetEnd(how, engine_.FoundCount(), engine_.Total());
    }
    emit ScanRunning(false);
}

void StationScanner::Progress() {
    if (view_) view_->SetProgress(engine_.Current(), engine_.Tried(), engine_.Total(), engine_.TimeLeftMs());
}

void StationScanner::Echo(const QString& prefix, const Bytes& bytes) {
    if (w_.AllowMonitor) w_.AppendMonitor(Replies::FrameText(prefix, bytes));
}

QString StationScanner::LineText() const {
    if (!comm_) return {};
    const serial::CommSettings& s = comm_->Settings();
    const QString port = w_.Ui().List(ctl::ComboPort)->currentText();
    const scan::LineFormat f = line_.Format();
    return tr("%1, %2, 8-%3-%4    站 %5 到 %6")
        .arg(port)
        .arg(f.baud)
        .arg(Parity(s.ParityCode))
        .arg(s.StopBitsCode == serial::SerialLibrary::kStop2 ? 2 : 1)
        .arg(scan::StationScan::kFirstStation)
        .arg(scan::StationScan::kLastStation);
}

bool StationScanner::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &w_ && event->type() == QEvent::Close) {
        engine_.Stop();
        if (view_) view_->close();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace console
