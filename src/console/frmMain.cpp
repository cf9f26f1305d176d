#include "frmMain.h"

#include "AppIcon.h"
#include "AutoFind.h"
#include "Commands.h"
#include "MonitorView.h"
#include "Replies.h"
#include "StationScanner.h"
#include "detect/cAutoComm.h"
#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"
#include "platform/Timer.h"
#include "serial/QtSerialLibrary.h"
#include "serial/cComm.h"
#include "startup/Brand.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>

namespace {

const QString kConfig = QStringLiteral("Config");
const QString kComPortKey = QStringLiteral("ComPort");
const QString kBaudrateKey = QStringLiteral("Baudrate");

QString AppName() { return QCoreApplication::applicationName(); }

// A stored position: a whole decimal number, else absent (0).
int StoredPosition(const QString& key) {
    static const QRegularExpression whole(QStringLiteral("^\\s*[+-]?\\d{1,9}\\s*$"));
    const QString text = platform::SettingsStore::GetSetting(AppName(), kConfig, key, QStringLiteral("0"));
    return whole.match(text).hasMatch() ? text.trimmed().toInt() : 0;
}

}  // namespace

QString frmMain::Caption() {
    return QStringLiteral("KV27-N 调试软件 ") + QString::fromLatin1(startup::kMakerUrl).toUpper() +
           QLatin1Char(' ') + QString::fromLatin1(startup::kVersion);
}

frmMain::frmMain(SerialLibrary* library, QWidget* parent) : QWidget(parent) {
    if (!library) {
        ownLibrary_ = std::make_unique<QtSerialLibrary>(PortMap::Load(AppName()));
        library = ownLibrary_.get();
    }
    library_ = library;

    setWindowTitle(Caption());
    setWindowIcon(console::AppIcon());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(console::kClientWidth, console::kClientHeight);
    ui_.Build(this);

    timerPCComm = new platform::Timer(this);
    Timer1 = new platform::Timer(this);
    Timer1->setInterval(console::Replies::kSettleMs);
    commands_ = std::make_unique<console::Commands>(*this);
    replies_ = std::make_unique<console::Replies>(*this);
    autoFind_ = std::make_unique<console::AutoFind>(*this);

    Load();
    scanner_ = std::make_unique<console::StationScanner>(*this, Line(), *oComm);
}

frmMain::~frmMain() { Unload(); }

void frmMain::ConnectSignals() {
    connect(ui_.Button("cmdOpenPort"), &QPushButton::clicked, this, &frmMain::OpenPort);
    connect(ui_.Button("cmdClosePort"), &QPushButton::clicked, this, &frmMain::ClosePort);
    connect(ui_.Button("Command23"), &QPushButton::clicked, this, &frmMain::ClearMonitor);
    commands_->Connect();
    connect(oComm.get(), &cComm::OnComm, this, [this] { replies_->OnComm(); });
    // The window's reaction to its reply timer is connected first, so that it
    // runs before any other owner's reaction to the same timer.
    connect(Timer1, &platform::Timer::timeout, this, [this] { replies_->OnSettled(); });
    autoFind_->Connect();
}

void frmMain::Load() {
    AllowMonitor = true;
    oAC = new cAutoComm(this);
    oComm = std::make_unique<cComm>(*library_);
    ui_.List("StopBit")->setCurrentIndex(0);
    ui_.List("Parity")->setCurrentIndex(0);
    oComm->InitObject(timerPCComm);
    ConnectSignals();
    SetButtonState();
    FillPortList();
    const int baud = StoredPosition(kBaudrateKey);
    QComboBox* combt = ui_.List("Combt");
    combt->setCurrentIndex(baud >= 0 && baud < combt->count() ? baud : 0);
    ui_.Monitor()->SetText(QStringLiteral("本软件不支持43000波特率\n自动查找功能只能接一个设备\n"));
}

void frmMain::FillPortList() {
    std::vector<std::int32_t> ports;
    const std::int32_t count = oComm->GetComPortList(ports);
    if (count <= 0) {
        platform::MessageBox(QStringLiteral("未发现串口!"), platform::MsgIcon::Information, QStringLiteral("警告"));
        return;
    }
    QComboBox* list = ui_.List("ComboPort");
    list->clear();
    for (std::int32_t i = 0; i < count; ++i) {
        list->addItem(QStringLiteral("COM%1").arg(ports[i]));
        const QString device = QString::fromStdString(library_->DeviceName(ports[i]));
        if (!device.isEmpty()) list->setItemData(i, device, Qt::ToolTipRole);
    }
    const int stored = StoredPosition(kComPortKey);
    list->setCurrentIndex(stored >= 0 && stored < count ? stored : -1);
}

void frmMain::SetButtonState() {
    const bool open = oComm->PortOpen();
    ui_.List("ComboPort")->setEnabled(!open);
    ui_.Button("cmdOpenPort")->setEnabled(!open);
    ui_.Button("cmdClosePort")->setEnabled(open);
}

void frmMain::SetLineSettingsEnabled(bool on) {
    ui_.Button("Command1")->setEnabled(on);
    ui_.List("Combt")->setEnabled(on);
    ui_.List("StopBit")->setEnabled(on);
    ui_.List("Parity")->setEnabled(on);
}

void frmMain::OpenPort() {
    QComboBox* ports = ui_.List("ComboPort");
    const QString entry = ports->currentText();
    if (entry.isEmpty()) return;
    const int port = entry.mid(3).toInt();
    const int baud = ui_.List("Combt")->currentText().toInt();
    oComm->OpenComm(port, baud, ui_.List("StopBit")->currentIndex(), ui_.List("Parity")->currentIndex());
    SetButtonState();
    platform::SettingsStore::SaveSetting(AppName(), kConfig, kComPortKey, QString::number(ports->currentIndex()));
    platform::SettingsStore::SaveSetting(AppName(), kConfig, kBaudrateKey,
                                         QString::number(ui_.List("Combt")->currentIndex()));
    if (oComm->PortOpen()) SetLineSettingsEnabled(false);
}

void frmMain::ClosePort() {
    oComm->CloseComm();
    SetButtonState();
    SetLineSettingsEnabled(true);
}

void frmMain::ClearMonitor() { ui_.Monitor()->SetText(QStringLiteral(" ")); }

void frmMain::AppendMonitor(const QString& text) { ui_.Monitor()->AppendText(text); }

QString frmMain::MonitorText() const { return ui_.Monitor()->Text(); }

void frmMain::Unload() {
    if (unloaded_) return;
    unloaded_ = true;
    oComm->CloseComm();
    ReleaseAutoComm();
    oComm.reset();
}

cAutoComm& frmMain::ReplaceAutoComm() {
    ReleaseAutoComm();
    oAC = new cAutoComm(this);
    return *oAC;
}

void frmMain::ReleaseAutoComm() {
    if (!oAC) return;
    // The engine lets go of the port object and the timer at once; the
    // deletion waits until the tick that may be on the stack has returned.
    oAC->Detach();
    oAC->deleteLater();
    oAC = nullptr;
}

void frmMain::closeEvent(QCloseEvent* event) {
    Unload();
    QWidget::closeEvent(event);
}

void frmMain::showEvent(QShowEvent* event) {
    if (!centred_) {
        centred_ = true;
        if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    }
    QWidget::showEvent(event);
}
