#include "AutoFind.h"
#include "ControlNames.h"

#include "detect/cAutoComm.h"
#include "frmMain.h"
#include "line/Lease.h"
#include "line/Line.h"
#include "platform/MessageBox.h"
#include "platform/Timer.h"
#include "protocol/Module1.h"
#include "protocol/RegisterMap.h"
#include "serial/cComm.h"

#include <QComboBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

namespace console {

namespace {

const QString kButton = QString::fromLatin1(names::Command1);

}  // namespace

AutoFind::AutoFind(frmMain& window, line::Line& line)
    : QObject(&window), w_(window), line_(line), settle_(new platform::Timer(this)) {
    setObjectName(QStringLiteral("autoFind"));
}

AutoFind::~AutoFind() { Stop(); }

void AutoFind::Stop() {
    ReleaseEngine();
    lease_.reset();
}

void AutoFind::Connect() {
    QObject::connect(w_.Ui().Button(kButton), &QPushButton::clicked, this, [this] { Click(); });
    for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_F), QKeySequence(Qt::Key_F3)}) {
        auto* shortcut = new QShortcut(keys, &w_);
        QObject::connect(shortcut, &QShortcut::activated, this, [this] { Shortcut(); });
    }
}

void AutoFind::Click() {
    const Controls& ui = w_.Ui();
    for (const char* field : {names::CH1, names::just1, names::fhGPRSaddr})
        ui.Text(field)->setText(QStringLiteral(" "));
    ui.List(names::bt)->setCurrentIndex(0);
    const Bytes probe = kv27::RequestFrame(kv27::Probe());

    // Detection holds the line alone until its end, however it ends: no
    // button may send on the port and rate the engine happens to hold.
    if (lease_) return;
    // Detection opens port after port at rate after rate: it takes the port
    // itself, not a session on it.
    lease_ = line_.Borrow(tr("自动查找"), line::Lease::Use::Port);
    if (!lease_) {
        platform::MessageBox(line_.HeldMessage(), platform::MsgIcon::Information);
        return;
    }
    lease_->WhenReady([this, probe] { Begin(probe); });
}

void AutoFind::Begin(const Bytes& probe) {
    ReleaseEngine();
    engine_ = new detect::cAutoComm(this);
    detect::cAutoComm& engine = *engine_;
    // Direct connections: RecvData hands out references that the engine reads
    // back as soon as the handler returns.
    QObject::connect(
        &engine, &detect::cAutoComm::StartDetect, &engine, [this](int port, int baud) { OnStartDetect(port, baud); },
        Qt::DirectConnection);
    QObject::connect(
        &engine, &detect::cAutoComm::RecvData, &engine,
        [this](Bytes& data, bool& isContinue) { OnRecvData(data, isContinue); }, Qt::DirectConnection);
    QObject::connect(
        &engine, &detect::cAutoComm::EndDetect, &engine,
        [this](int port, int baud, bool isOK) { OnEndDetect(port, baud, isOK); }, Qt::DirectConnection);
    QObject::connect(
        &engine, &detect::cAutoComm::AllOK, &engine, [this] { OnAllOK(); }, Qt::DirectConnection);
    lease_->Lend(engine, settle_, probe);
    engine.StartAutoDetect();
}

void AutoFind::Shortcut() {
    QPushButton* button = w_.Ui().Button(kButton);
    if (button->isEnabled()) {
        button->click();
        return;
    }
    // While detection runs the port is the engine's, not the user's.
    if (line_.PortOpen() && !Detecting()) w_.AppendMonitor(button->toolTip());
}

bool AutoFind::Detecting() const { return engine_ && engine_->DetectState() != detect::cAutoComm::Idle; }

void AutoFind::OnStartDetect(int port, int baudrate) {
    w_.AppendMonitor(tr("开始检测: COM-%1, 波特率 = %2").arg(port).arg(baudrate), MonitorEntry::Record);
}

void AutoFind::OnEndDetect(int port, int baudrate, bool isOK) {
    w_.AppendMonitor(
        tr("完成检测: COM-%1, 波特率 = %2, %3").arg(port).arg(baudrate).arg(isOK ? tr("通讯正常") : tr("通讯超时")),
        MonitorEntry::Record);
}

void AutoFind::OnRecvData(Bytes& outData, bool& isContinue) {
    w_.AppendMonitor(
        tr("收到: ") + QStringLiteral("\n    ") + QString::fromStdString(detect::cAutoComm::GetHEXString(outData)),
        MonitorEntry::Record);
    isContinue = false;
    const detect::cAutoComm* engine = engine_;
    if (!engine) return;

    const Controls& ui = w_.Ui();
    QComboBox* ports = ui.List(names::ComboPort);
    const int port = ports->findData(engine->ComPort());
    if (port >= 0) ports->setCurrentIndex(port);

    QComboBox* rates = ui.List(names::Combt);
    const int rate = rates->findData(engine->Baudrate());
    if (rate >= 0) rates->setCurrentIndex(rate);
}

void AutoFind::OnAllOK() {
    w_.AppendMonitor(tr("检测完成!"), MonitorEntry::Record);
    Stop();
}

void AutoFind::ReleaseEngine() {
    if (!engine_) return;
    // The engine lets go of the port object and the timer at once; the
    // deletion waits until the tick that may be on the stack has returned.
    engine_->Detach();
    engine_->deleteLater();
    engine_ = nullptr;
}

}  // namespace console
