#include "frmMain.h"
#include "ControlNames.h"

#include "AppIcon.h"
#include "AutoFind.h"
#include "Commands.h"
#include "Exchange.h"
#include "MonitorRecord.h"
#include "MonitorView.h"
#include "PortListBox.h"
#include "Replies.h"
#include "TrendInstall.h"
#include "StationScanner.h"
#include "WindowAccessible.h"
#include "detect/cAutoComm.h"
#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"
#include "platform/Timer.h"
#include "serial/SerialLibrary.h"
#include "serial/cComm.h"
#include "platform/Brand.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>

#include <algorithm>
#include <utility>

namespace console {

namespace {

const QString kConfig = QStringLiteral("Config");
const QString kComPortKey = QStringLiteral("ComPort");
const QString kBaudrateKey = QStringLiteral("Baudrate");
// The port itself, so that a list that changed (an adapter added or removed)
// still selects the same device at the next start.
const QString kComNameKey = QStringLiteral("ComName");
const QString kComDeviceKey = QStringLiteral("ComDevice");

QString AppName() { return QCoreApplication::applicationName(); }

// A stored position: a whole decimal number, else absent (0).
int StoredPosition(const QString& key) {
    static const QRegularExpression whole(QStringLiteral("^\\s*[+-]?\\d{1,9}\\s*$"));
    const QString text = platform::SettingsStore::GetSetting(AppName(), kConfig, key, QStringLiteral("0"));
    return whole.match(text).hasMatch() ? text.trimmed().toInt() : 0;
}

}  // namespace

QString frmMain::Caption() {
    return tr("KV27-N 调试软件 %1 %2")
        .arg(QString::fromLatin1(platform::kMakerUrl).toUpper(), QString::fromLatin1(platform::kVersion));
}

frmMain::frmMain(serial::SerialLibrary* library, QWidget* parent) : QWidget(parent), library_(library) {
    setWindowTitle(Caption());
    setWindowIcon(AppIcon());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(kClientWidth, kClientHeight);
    WindowAccessible::Install(*this);
    ui_.Build(this);
    MonitorRecord::Install(*ui_.Monitor());

    timerPCComm = new platform::Timer(this);
    Timer1 = new platform::Timer(this);
    Timer1->setInterval(Exchange::kSettleMs);
    commands_ = std::make_unique<Commands>(*this);
    replies_ = std::make_unique<Replies>(*this);
    autoFind_ = std::make_unique<AutoFind>(*this);

    Load();
    InstallTrend(*this, Line());
    scanner_ = std::make_unique<StationScanner>(*this, Line(), *oComm);
    // The scan holds the line alone, as detection does.
    connect(scanner_.get(), &StationScanner::ScanRunning, this, &frmMain::HoldLine);
}

frmMain::~frmMain() { Unload(); }

void frmMain::ConnectSignals() {
    connect(ui_.Button(ctl::cmdOpenPort), &QPushButton::clicked, this, &frmMain::OpenPort);
    connect(ui_.Button(ctl::cmdClosePort), &QPushButton::clicked, this, &frmMain::ClosePort);
    connect(ui_.Button(ctl::Command23), &QPushButton::clicked, this, &frmMain::ClearMonitor);
    commands_->Connect();
    connect(exchange_.get(), &Exchange::Sent, this,
            [this](const Request& r, bool written) { replies_->OnSent(r, written); });
    connect(exchange_.get(), &Exchange::Received, this,
            [this](const Request* against, const Bytes& reply, kv27::ReplyMatch match) {
                replies_->OnReceived(against, reply, match);
            });
    connect(exchange_.get(), &Exchange::Lost, this, &frmMain::OnLineLost);
    if (auto* ports = qobject_cast<PortListBox*>(ui_.List(ctl::ComboPort)))
        connect(ports, &PortListBox::AboutToOpen, this, &frmMain::RemakePortList);
    autoFind_->Connect();
}

void frmMain::Load() {
    AllowMonitor = true;
    oAC = new detect::cAutoComm(this);
    oComm = std::make_unique<serial::cComm>(*library_);
    // Made before any detection engine, so that its reaction to the reply
    // timer runs first.
    exchange_ = std::make_unique<Exchange>(*oComm, *Timer1);
    ui_.List(ctl::StopBit)->setCurrentIndex(0);
    ui_.List(ctl::Parity)->setCurrentIndex(0);
    oComm->InitObject(timerPCComm);
    ConnectSignals();
    SetButtonState();
    // Before the port list, which names in it the devices that did not open.
    ui_.Monitor()->SetText(tr("本软件不支持43000波特率") + QLatin1Char('\n') + tr("自动查找功能只能接一个设备") +
                           QLatin1Char('\n'));
    FillPortList();
    const int baud = StoredPosition(kBaudrateKey);
    QComboBox* combt = ui_.List(ctl::Combt);
    combt->setCurrentIndex(baud >= 0 && baud < combt->count() ? baud : 0);
}

void frmMain::FillPortList(bool again) {
    QComboBox* list = ui_.List(ctl::ComboPort);
    const QString selectedDevice = list->currentData(Qt::ToolTipRole).toString();
    const QString selectedName = list->currentText();
    std::vector<std::int32_t> ports;
    const std::int32_t count = oComm->GetComPortList(ports);
    ports.resize(static_cast<std::size_t>(std::max(count, 0)));
    for (const QString& line : portProblems_.Survey(*library_, ports)) AppendMonitor(line);
    if (count <= 0) {
        const QString none =
            portProblems_.AnyUnusable() ? tr("有串口, 但都无法打开 (原因见监视框)") : tr("未发现串口!");
        if (!again) {
            platform::MessageBox(none, platform::MsgIcon::Information, tr("警告"));
        } else if (list->count() > 0) {
            // The list is opening: no modal box in its way, and said once.
            list->clear();
            AppendMonitor(none);
        }
        return;
    }
    list->clear();
    for (std::int32_t i = 0; i < count; ++i) {
        list->addItem(QStringLiteral("COM%1").arg(ports[i]));
        const QString device = QString::fromStdString(library_->DeviceName(ports[i]));
        if (!device.isEmpty()) list->setItemData(i, device, Qt::ToolTipRole);
    }
    if (again) {
        // The port the user chose stays chosen wherever it now stands.
        const int at =
            !selectedDevice.isEmpty() ? list->findData(selectedDevice, Qt::ToolTipRole) : list->findText(selectedName);
        if (at >= 0 && !(selectedDevice.isEmpty() && selectedName.isEmpty())) {
            list->setCurrentIndex(at);
            return;
        }
    }
    SelectStoredPort(count);
}

void frmMain::RemakePortList() {
    // Trying every number closes each; an open port or a borrowed line is not to be disturbed.
    if (oComm->PortOpen() || LineHeld()) return;
    library_->Rescan();
    FillPortList(true);
}

void frmMain::SelectStoredPort(int count) {
    QComboBox* list = ui_.List(ctl::ComboPort);
    const auto stored = [](const QString& key) {
        return platform::SettingsStore::GetSetting(AppName(), kConfig, key, QString()).trimmed();
    };
    const QString device = stored(kComDeviceKey);
    const QString name = stored(kComNameKey);
    int index = -1;
    for (int i = 0; i < count && index < 0; ++i) {
        const QString itemDevice = list->itemData(i, Qt::ToolTipRole).toString();
        // Where ports have device names, the device decides; elsewhere
        // (Windows) the COM name is the port.
        if (!device.isEmpty() ? itemDevice == device : (!name.isEmpty() && list->itemText(i) == name)) index = i;
    }
    if (index < 0) {
        // Settings from before the port itself was stored, or a port that is
        // no longer there: the stored position, as before.
        const int position = StoredPosition(kComPortKey);
        index = position >= 0 && position < count ? position : -1;
    }
    list->setCurrentIndex(index);
}

void frmMain::SetButtonState() {
    const bool open = oComm->PortOpen();
    ui_.List(ctl::ComboPort)->setEnabled(!open);
    ui_.Button(ctl::cmdOpenPort)->setEnabled(!open);
    ui_.Button(ctl::cmdClosePort)->setEnabled(open);
}

void frmMain::SetLineSettingsEnabled(bool on) {
    ui_.Button(ctl::Command1)->setEnabled(on);
    ui_.List(ctl::Combt)->setEnabled(on);
    ui_.List(ctl::StopBit)->setEnabled(on);
    ui_.List(ctl::Parity)->setEnabled(on);
}

void frmMain::OpenPort() {
    QComboBox* ports = ui_.List(ctl::ComboPort);
    const QString entry = ports->currentText();
    if (entry.isEmpty()) return;
    const int port = entry.mid(3).toInt();
    const int baud = ui_.List(ctl::Combt)->currentData().toInt();
    const std::int32_t result =
        oComm->OpenComm(port, baud, ui_.List(ctl::StopBit)->currentIndex(), ui_.List(ctl::Parity)->currentIndex());
    SetButtonState();
    const auto save = [](const QString& key, const QString& value) {
        platform::SettingsStore::SaveSetting(AppName(), kConfig, key, value);
    };
    save(kComPortKey, QString::number(ports->currentIndex()));
    save(kBaudrateKey, QString::number(ui_.List(ctl::Combt)->currentIndex()));
    save(kComNameKey, entry);
    save(kComDeviceKey, ports->currentData(Qt::ToolTipRole).toString());
    if (oComm->PortOpen()) {
        SetLineSettingsEnabled(false);
    } else {
        AppendMonitor(OpenFailure(port, baud, result));
    }
}

QString frmMain::OpenFailure(int port, int baud, int result) const {
    const QString head = tr("打开失败: COM%1, ").arg(port);
    const QString device = QString::fromStdString(oComm->DeviceName(port));
    if (result == serial::cComm::AlreadyOpen) return head + tr("串口已打开");
    switch (oComm->LastOpenError()) {
        case serial::SerialLibrary::OpenError::NoDevice:
            return head + (device.isEmpty() ? tr("没有这个串口") : tr("设备不存在: %1").arg(device));
        case serial::SerialLibrary::OpenError::PermissionDenied:
            return head + tr("没有权限打开 %1 (把用户加入dialout组: sudo usermod -aG dialout $USER, "
                             "然后注销并重新登录)")
                              .arg(device);
        case serial::SerialLibrary::OpenError::Busy:
            return head + tr("已被其他程序占用") + (device.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(device));
        case serial::SerialLibrary::OpenError::UnsupportedRate: return head + tr("不支持%1波特率").arg(baud);
        case serial::SerialLibrary::OpenError::NotSerial:
            return head + PortProblems::Reason(serial::SerialLibrary::OpenError::NotSerial, device);
        default:
            return head + tr("无法设置串口参数") + (device.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(device));
    }
}

void frmMain::ClosePort() {
    oComm->CloseComm();
    exchange_->PortClosed();
    SetButtonState();
    SetLineSettingsEnabled(true);
}

void frmMain::OnLineLost() {
    AppendMonitor(tr("串口已断开: COM%1").arg(oComm->Settings().PortNo));
    SetButtonState();
    SetLineSettingsEnabled(true);
}

std::int32_t frmMain::CmdType() const { return exchange_ ? exchange_->CmdType() : 0; }

void frmMain::HoldLine(bool held) {
    if (held) {
        if (LineHeld()) return;
        QList<QWidget*> controls;
        for (const ButtonSpec& entry : CommandButtons()) controls << ui_.Button(entry.button);
        for (const char* name : {ctl::ComboPort, ctl::Combt, ctl::StopBit, ctl::Parity, ctl::cmdOpenPort,
                                 ctl::cmdClosePort, ctl::Command1})
            controls << ui_.Get(QString::fromLatin1(name));
        for (QWidget* c : controls) {
            heldState_.insert(c, c->isEnabled());
            c->setEnabled(false);
        }
        return;
    }
    const QHash<QWidget*, bool> state = std::exchange(heldState_, {});
    for (auto it = state.begin(); it != state.end(); ++it) it.key()->setEnabled(it.value());
}

void frmMain::ClearMonitor() { ui_.Monitor()->SetText(QStringLiteral(" ")); }

void frmMain::AppendMonitor(const QString& text, MonitorLine kind) { ui_.Monitor()->AppendText(text, kind); }

QString frmMain::MonitorText() const { return ui_.Monitor()->Text(); }

void frmMain::Unload() {
    if (unloaded_) return;
    unloaded_ = true;
    oComm->CloseComm();
    ReleaseAutoComm();
    exchange_.reset();
    oComm.reset();
}

detect::cAutoComm& frmMain::ReplaceAutoComm() {
    ReleaseAutoComm();
    oAC = new detect::cAutoComm(this);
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

}  // namespace console
