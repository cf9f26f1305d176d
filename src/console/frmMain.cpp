/*
 * Builds the console's main window over a line that outlives it: the constructor makes the
 * controls, the reply and command handlers, auto-detection and the station scanner, then Load
 * wires them to the line's exchange and fills the port panel. SetButtonState recomputes what is
 * enabled from two facts, whether the port is open and whether the exchange is held, and it runs
 * after opening, closing, line loss and every HeldChanged. The chosen port and baud are kept under
 * the Config group; OpenPort saves them on each attempt, and SelectStoredPort restores them by
 * device path, then by name, then by list position. Unload runs once, from closeEvent or the
 * destructor, stopping auto-find and closing the port.
 */
#include "frmMain.h"

#include "net/LineUrl.h"
#include "ControlNames.h"

#include "AppIcon.h"
#include "AutoFind.h"
#include "CalibInstall.h"
#include "Commands.h"
#include "line/Exchange.h"
#include "line/Line.h"
#include "net/LineUrl.h"
#include "MonitorRecord.h"
#include "MonitorView.h"
#include "PortListBox.h"
#include "ProfileActions.h"
#include "RecordsInstall.h"
#include "Replies.h"
#include "ListenInstall.h"
#include "StatsInstall.h"
#include "ToolsMenu.h"
#include "TrendInstall.h"
#include "WindowAccessible.h"
#include "scan/view/StationScanner.h"
#include "platform/MessageBox.h"
#include "platform/SettingsStore.h"
#include "platform/WindowPlacement.h"
#include "serial/SerialLibrary.h"
#include "serial/cComm.h"
#include "platform/Brand.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeySequence>
#include <QShortcut>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>

#include <algorithm>
#include <utility>

namespace console {

namespace {

// Group under which all four port settings below are stored in the application's settings.
const QString kConfig = QStringLiteral("Config");
const QString kComPortKey = QStringLiteral("ComPort");
const QString kBaudrateKey = QStringLiteral("Baudrate");
// The port itself, so that a list that changed (an adapter added or removed)
// still selects the same device at the next start.
const QString kComNameKey = QStringLiteral("ComName");
// The port's device path, taken from the list item's tooltip data; when stored, it decides the
// port at start before the name does.
const QString kComDeviceKey = QStringLiteral("ComDevice");

QString AppName() { return QCoreApplication::applicationName(); }

// A stored position: a whole decimal number, else absent (0).
int StoredPosition(const QString& key) {
    // At most nine digits, so toInt cannot overflow an int: " 3 " gives 3, while "3a" or an empty
    // value gives 0. Being static, it is compiled once.
    static const QRegularExpression whole(QStringLiteral("^\\s*[+-]?\\d{1,9}\\s*$"));
    const QString text = platform::SettingsStore::GetSetting(AppName(), kConfig, key, QStringLiteral("0"));
    // A negative value such as "-2" passes the pattern; each caller rejects it with its own range
    // check.
    return whole.match(text).hasMatch() ? text.trimmed().toInt() : 0;
}

}  // namespace

QString frmMain::Caption() {
    return tr("KV27-N 调试软件 %1 %2")
        .arg(QString::fromLatin1(platform::kMakerUrl).toUpper(), QString::fromLatin1(platform::kVersion));
}

// Order matters: Load calls SetAllowMonitor and ConnectSignals, which use replies_, commands_,
// autoFind_ and scanner_, so those must exist first; the installers come after Load.
frmMain::frmMain(line::Line& line, QWidget* parent) : QWidget(parent), line_(line) {
    setWindowTitle(Caption());
    setWindowIcon(AppIcon());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(kClientWidth, kClientHeight);
    WindowAccessible::Install(*this);
    ui_.Build(this);
    MonitorRecord::Install(*ui_.Monitor());
    // An added window with no room beside this one may cover the monitor
    // below CLR, never a button.
    platform::WindowPlacement::SetKeepClear(
        *this, QRect(0, 0, kClientWidth, ui_.Get(names::Command23)->geometry().bottom() + 1));

    replies_ = std::make_unique<Replies>(*this);
    commands_ = std::make_unique<Commands>(*this, line_.Exchange());
    autoFind_ = new AutoFind(*this, line_);
    // Made without a parent and adopted just below; the destructor deletes it explicitly, which
    // also removes it from this widget's children.
    scanner_ = new scan::StationScanner(line_, *replies_, *this);
    scanner_->setParent(this);
    scanner_->setObjectName(QStringLiteral("stationScanner"));

    Load();
    tools::Install(*this);
    InstallTrend(*this, line_);
    InstallStats(*this, line_);
    InstallCalib(*this, line_);
    InstallListen(*this, line_);
    InstallRecords(*this);
    ProfileActions::Install(*this, line_);
}

frmMain::~frmMain() {
    // Unload is guarded, so a window that was closed and is then destroyed closes the line only
    // once.
    Unload();
    // The line goes on after the window: nothing it says may reach a window
    // half torn down, and the borrowers give their leases back now.
    disconnect(&line_.Exchange(), nullptr, this, nullptr);
    // Deleted here, before the QWidget base destructor runs, while the window's members are still
    // whole.
    delete scanner_;
    delete autoFind_;
}

void frmMain::ConnectSignals() {
    connect(ui_.Button(names::cmdOpenPort), &QPushButton::clicked, this, &frmMain::OpenPort);
    connect(ui_.Button(names::cmdClosePort), &QPushButton::clicked, this, &frmMain::ClosePort);
    connect(ui_.Button(names::Command23), &QPushButton::clicked, this, &frmMain::ClearMonitor);
    commands_->Connect();
    line::Exchange& exchange = line_.Exchange();
    connect(&exchange, &line::Exchange::Sent, this,
            [this](const line::Request& r, bool written) { replies_->OnSent(r, written); });
    connect(&exchange, &line::Exchange::Received, this,
            [this](const line::Heard& heard) { replies_->OnReceived(heard); });
    connect(&exchange, &line::Exchange::Lost, this, &frmMain::OnLineLost);
    // Whoever borrows the line (detection, a scan), the controls follow.
    connect(&exchange, &line::Exchange::HeldChanged, this, &frmMain::SetButtonState);
    if (auto* ports = qobject_cast<PortListBox*>(ui_.List(names::ComboPort)))
        connect(ports, &PortListBox::AboutToOpen, this, &frmMain::RemakePortList);
    autoFind_->Connect();

    connect(ui_.Button(names::cmdScan), &QPushButton::clicked, scanner_, &scan::StationScanner::Click);
    auto* scanKeys = new QShortcut(tools::ScanKeys(), this);
    // A shortcut ignores a disabled button, so the button's state is checked; a held line keeps
    // the scan from starting twice.
    connect(scanKeys, &QShortcut::activated, scanner_, [this] {
        if (ui_.Button(names::cmdScan)->isEnabled()) scanner_->Click();
    });
    connect(scanner_, &scan::StationScanner::StationChosen, this,
            [this](int address) { ui_.Text(names::Slaveaddr)->setText(QString::number(address)); });
}

void frmMain::Load() {
    SetAllowMonitor(true);
    // Stop bits and parity are not stored and start at their first entry.
    ui_.List(names::StopBit)->setCurrentIndex(0);
    ui_.List(names::Parity)->setCurrentIndex(0);
    ConnectSignals();
    SetButtonState();
    // Before the port list, which names in it the devices that did not open.
    ui_.Monitor()->SetText(tr("本软件不支持43000波特率") + QLatin1Char('\n') + tr("自动查找功能只能接一个设备") +
                           QLatin1Char('\n'));
    FillPortList();
    const int baud = StoredPosition(kBaudrateKey);
    QComboBox* combt = ui_.List(names::Combt);
    // The baud rate is stored as a list position: a stored 12 in a list of 8 entries falls back to
    // the first entry.
    combt->setCurrentIndex(baud >= 0 && baud < combt->count() ? baud : 0);
}

void frmMain::FillPortList(bool again) {
    QComboBox* list = ui_.List(names::ComboPort);
    // The selection is read before the list is cleared so that it can be found again after a
    // rescan.
    const QString selectedDevice = list->currentData(Qt::ToolTipRole).toString();
    const QString selectedName = list->currentText();
    std::vector<std::int32_t> ports;
    const std::int32_t count = line_.Library().GetComPortList(ports);
    // A failing count (negative) leaves no ports, so Survey sees an empty list.
    ports.resize(static_cast<std::size_t>(std::max(count, 0)));
    for (const QString& text : portProblems_.Survey(line_.Library(), ports)) AppendMonitor(text);
    if (count <= 0) {
        const QString none =
            portProblems_.AnyUnusable() ? tr("有串口, 但都无法打开 (原因见监视框)") : tr("未发现串口!");
        // At start a modal box says it; while the list is opening the message goes to the monitor,
        // and only when the list still had entries, so repeated drop-downs with no ports say it
        // once.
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
        const QString device = QString::fromStdString(line_.Library().DeviceName(ports[i]));
        // A network line says where it leads beside its number; a device
        // path is in the tooltip.
        const QString name = QStringLiteral("COM%1").arg(ports[i]);
        // The item's data is the port number, which OpenPort reads back to open the port.
        list->addItem(net::LooksLikeUrl(device) ? QStringLiteral("%1  %2").arg(name, device) : name, ports[i]);
        // Items are added in order to a cleared list, so index i is the item just added.
        if (!device.isEmpty()) list->setItemData(i, device, Qt::ToolTipRole);
    }
    if (again) {
        // The port the user chose stays chosen wherever it now stands.
        const int at =
            !selectedDevice.isEmpty() ? list->findData(selectedDevice, Qt::ToolTipRole) : list->findText(selectedName);
        // With no earlier selection at all, the stored port is chosen instead of whatever findText
        // matched.
        if (at >= 0 && !(selectedDevice.isEmpty() && selectedName.isEmpty())) {
            list->setCurrentIndex(at);
            return;
        }
    }
    SelectStoredPort(count);
}

void frmMain::RemakePortList() {
    // Trying every number closes each; an open port or a borrowed line is not to be disturbed.
    if (line_.PortOpen() || line_.Exchange().Held()) return;
    line_.Library().Rescan();
    FillPortList(true);
}

void frmMain::SelectStoredPort(int count) {
    QComboBox* list = ui_.List(names::ComboPort);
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
        // No match and no valid position leave the list unselected (-1), so OpenPort finds empty
        // text and does nothing.
        index = position >= 0 && position < count ? position : -1;
    }
    list->setCurrentIndex(index);
}

void frmMain::SetButtonState() {
    const bool open = line_.PortOpen();
    const bool held = line_.Exchange().Held();
    const bool closedAndFree = !open && !held;
    ui_.List(names::ComboPort)->setEnabled(closedAndFree);
    ui_.Button(names::cmdOpenPort)->setEnabled(closedAndFree);
    // Closing is refused while another user holds the line, even when the port is open.
    ui_.Button(names::cmdClosePort)->setEnabled(open && !held);
    // The PC's line settings and detection apply to a closed port.
    ui_.Button(names::Command1)->setEnabled(closedAndFree);
    for (const char* list : {names::Combt, names::StopBit, names::Parity}) ui_.List(list)->setEnabled(closedAndFree);
    // The command buttons depend only on the line being free, not on the port being open.
    for (const ButtonSpec& entry : CommandButtons()) ui_.Button(entry.button)->setEnabled(!held);
}

void frmMain::OpenPort() {
    QComboBox* ports = ui_.List(names::ComboPort);
    const QString entry = ports->currentText();
    if (entry.isEmpty()) return;
    const int port = ports->currentData().toInt();
    const int baud = ui_.List(names::Combt)->currentData().toInt();
    const std::int32_t result =
        line_.Open(port, baud, ui_.List(names::StopBit)->currentIndex(), ui_.List(names::Parity)->currentIndex());
    SetButtonState();
    const auto save = [](const QString& key, const QString& value) {
        platform::SettingsStore::SaveSetting(AppName(), kConfig, key, value);
    };
    // Saved even when the open fails, so the next start selects the port the user tried.
    save(kComPortKey, QString::number(ports->currentIndex()));
    save(kBaudrateKey, QString::number(ui_.List(names::Combt)->currentIndex()));
    save(kComNameKey, entry);
    save(kComDeviceKey, ports->currentData(Qt::ToolTipRole).toString());
    // Failure is judged by PortOpen, not by the result, which only decides the AlreadyOpen case in
    // OpenFailure.
    if (!line_.PortOpen()) AppendMonitor(OpenFailure(port, baud, result));
}

QString frmMain::OpenFailure(int port, int baud, int result) const {
    const QString head = tr("打开失败: COM%1, ").arg(port);
    const QString device = QString::fromStdString(line_.Library().DeviceName(port));
    // AlreadyOpen is checked before the port's last open error, which may still hold an earlier
    // failure.
    if (result == serial::cComm::AlreadyOpen) return head + tr("串口已打开");
    switch (line_.Port().LastOpenError()) {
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
        case serial::SerialLibrary::OpenError::BadAddress:
        case serial::SerialLibrary::OpenError::HostUnknown:
        case serial::SerialLibrary::OpenError::ConnectionRefused:
        case serial::SerialLibrary::OpenError::Unreachable:
        case serial::SerialLibrary::OpenError::ConnectTimedOut:
        case serial::SerialLibrary::OpenError::NoLineControl:
            return head + PortProblems::Reason(line_.Port().LastOpenError(), device);
        // Any other open error is reported as a failure to set the port's parameters.
        default:
            return head + tr("无法设置串口参数") + (device.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(device));
    }
}

void frmMain::ClosePort() {
    line_.Close();
    SetButtonState();
}

void frmMain::OnLineLost() {
    // The number comes from the port's settings, the port that was open when the line was lost.
    AppendMonitor(tr("串口已断开: COM%1").arg(line_.Port().Settings().PortNo));
    SetButtonState();
}

std::int32_t frmMain::CmdType() const { return line_.Exchange().CmdType(); }

void frmMain::ClearMonitor() { ui_.Monitor()->SetText(QStringLiteral(" ")); }

void frmMain::AppendMonitor(const QString& text, MonitorEntry kind) { ui_.Monitor()->AppendText(text, kind); }

QString frmMain::MonitorText() const { return ui_.Monitor()->Text(); }

void frmMain::SetAllowMonitor(bool allow) { replies_->SetAllowMonitor(allow); }

void frmMain::Unload() {
    if (unloaded_) return;
    unloaded_ = true;
    // The line outlives the window: nothing of the window may still be
    // waiting on it, and the port is left closed, as the window found it.
    autoFind_->Stop();
    line_.Close();
}

void frmMain::closeEvent(QCloseEvent* event) {
    Unload();
    QWidget::closeEvent(event);
}

void frmMain::showEvent(QShowEvent* event) {
    // The window is centred on its first show only; later shows keep wherever the user moved it.
    if (!centred_) {
        centred_ = true;
        // screen() may be null, and then the window is not moved.
        if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    }
    QWidget::showEvent(event);
}

}  // namespace console
