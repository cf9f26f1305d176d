// kv27-ctl detect: the console's detection over every port and rate.

#include "Program.h"

#include "detect/cAutoComm.h"
#include "line/Lease.h"
#include "line/Line.h"
#include "platform/Timer.h"
#include "protocol/RegisterMap.h"
#include "serial/PortMap.h"
#include "serial/QtSerialLibrary.h"

#include <QDateTime>
#include <QEventLoop>

namespace ctl {
namespace {

const QString kApp = QString::fromLatin1(Program::kConsoleApp);

}  // namespace

Exit Program::Detect() {
    library_ = std::make_unique<serial::QtSerialLibrary>(serial::PortMap::Load(kApp));
    line_ = std::make_unique<line::Line>(*library_);
    std::unique_ptr<line::Lease> lease = line_->Borrow();
    platform::Timer settle;
    detect::cAutoComm engine;
    QEventLoop loop;
    waiting_ = &loop;
    bool found = false;
    QObject::connect(
        &engine, &detect::cAutoComm::StartDetect, &engine,
        [this](int port, int baud) {
            if (printer_.Mode() == Format::Json)
                printer_.Write({{QStringLiteral("time"), Printer::UtcTime(QDateTime::currentMSecsSinceEpoch())},
                                {QStringLiteral("event"), QStringLiteral("try")},
                                {QStringLiteral("port"), QStringLiteral("COM%1").arg(port)},
                                {QStringLiteral("baud"), baud}});
        },
        Qt::DirectConnection);
    QObject::connect(
        &engine, &detect::cAutoComm::RecvData, &engine,
        [&](Bytes& data, bool& goOn) {
            goOn = false;
            found = true;
            Fields fields{{QStringLiteral("time"), Printer::UtcTime(QDateTime::currentMSecsSinceEpoch())},
                          {QStringLiteral("event"), QStringLiteral("found")},
                          {QStringLiteral("port"), QStringLiteral("COM%1").arg(engine.ComPort())},
                          {QStringLiteral("device"), QString::fromStdString(library_->DeviceName(engine.ComPort()))},
                          {QStringLiteral("baud"), engine.Baudrate()}};
            // The probe reads registers 0 to 4: the station address is the second.
            if (const auto station = kv27::UnsignedAt(data, kv27::kSingleValueHigh + 2))
                fields.emplace_back(QStringLiteral("station"), *station);
            printer_.Write(fields);
        },
        Qt::DirectConnection);
    QObject::connect(
        &engine, &detect::cAutoComm::AllOK, &engine, [&] { loop.quit(); }, Qt::DirectConnection);
    lease->WhenReady([&] {
        engine.InitComm(lease->Port(), &settle, kv27::RequestFrame(kv27::Probe()));
        engine.StartAutoDetect();
    });
    if (engine.DetectState() != detect::cAutoComm::Idle || !lease->Ready()) loop.exec();
    waiting_ = nullptr;
    engine.Detach();
    lease.reset();
    if (interrupted_) return Fail(Exit::Failure, QStringLiteral("detection interrupted"));
    if (!found)
        return Fail(Exit::NoAnswer, QStringLiteral("no module answered on COM%1 to COM%2 at any rate")
                                        .arg(detect::cAutoComm::kFirstPort)
                                        .arg(detect::cAutoComm::kLastPort));
    return Exit::Done;
}

}  // namespace ctl
