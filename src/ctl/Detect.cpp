// kv27-ctl detect: the console's detection over every port and rate.

#include "Detect.h"

#include "detect/cAutoComm.h"
#include "line/Lease.h"
#include "line/Line.h"
#include "platform/Timer.h"
#include "protocol/RegisterMap.h"
#include "serial/PortMap.h"
#include "serial/QtSerialLibrary.h"

#include <QDateTime>
#include <QEventLoop>
#include <QStringList>

namespace ctl {
namespace {

// The console's name, whose port map the serial library is made from.
const QString kApp = QString::fromLatin1(Context::kConsoleApp);

}  // namespace

Exit DetectCommand::Run() {
    // A library that cannot be made ends the run with its own status, before any port is borrowed.
    if (const Exit made = MakeLibrary(serial::PortMap::Load(kApp)); made != Exit::Done) return made;
    std::unique_ptr<line::Lease> lease = line_->Borrow({}, line::Lease::Use::Port);
    platform::Timer settle;
    detect::cAutoComm engine;
    QEventLoop loop;
    // waiting_ points at the loop only while the engine runs, so an interrupt can end the wait; it
    // is cleared before the loop goes out of scope.
    waiting_ = &loop;
    bool found = false;
    QStringList garbled;  // where answers were heard that did not check
    QObject::connect(
        &engine, &detect::cAutoComm::StartDetect, &engine,
        [this](int port, int baud) {
            Progress(QStringLiteral("detect: COM%1 at %2 bit/s").arg(port).arg(baud));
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
            // Setting goOn to false stops the engine at the first module that answers, so at most
            // one found row is printed.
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
            EndProgress();
            printer_.Write(fields);
        },
        Qt::DirectConnection);
    QObject::connect(
        &engine, &detect::cAutoComm::Garbled, &engine,
        [&](int port, int baud) {
            garbled << QStringLiteral("COM%1 at %2 bit/s").arg(port).arg(baud);
            // In text mode a garbled try is only collected for the final message; in JSON it is
            // also written as an event at once.
            if (printer_.Mode() != Format::Json) return;
            EndProgress();
            printer_.Write({{QStringLiteral("time"), Printer::UtcTime(QDateTime::currentMSecsSinceEpoch())},
                            {QStringLiteral("event"), QStringLiteral("garbled")},
                            {QStringLiteral("port"), QStringLiteral("COM%1").arg(port)},
                            {QStringLiteral("baud"), baud}});
        },
        Qt::DirectConnection);
    QObject::connect(
        &engine, &detect::cAutoComm::AllOK, &engine, [&] { loop.quit(); }, Qt::DirectConnection);
    // The probe frame is lent and detection started only once the lease is ready, which may be at
    // once or later from the event loop.
    lease->WhenReady([&] {
        lease->Lend(engine, &settle, kv27::RequestFrame(kv27::Probe()));
        engine.StartAutoDetect();
    });
    // No wait when the lease was ready at once and the engine is already idle again: AllOK would
    // have fired before exec and nothing would quit the loop.
    if (engine.DetectState() != detect::cAutoComm::Idle || !lease->Ready()) loop.exec();
    waiting_ = nullptr;
    // The engine is detached and the lease released before anything is said, so the port is given
    // back on every outcome.
    engine.Detach();
    lease.reset();
    EndProgress();
    // An interrupt is reported as a failure whatever was found before it; collided answers with no
    // clean one come next as BadReply, ahead of plain silence.
    if (interrupted_) return Fail(Exit::Failure, QStringLiteral("detection interrupted"));
    // Detection sends its probe to every module: several on the line answer
    // at once, and what arrives is their answers run together.
    if (!found && !garbled.isEmpty())
        return Fail(Exit::BadReply,
                    QStringLiteral("no module answered alone: answers collided (bad CRC) on %1; several modules on "
                                   "one line answer the probe at once: detect with one module on the line, or find "
                                   "them with scan")
                        .arg(garbled.join(QStringLiteral(", "))));
    // Silence everywhere: NoAnswer, naming the range of ports the engine covers.
    if (!found)
        return Fail(Exit::NoAnswer, QStringLiteral("no module answered on COM%1 to COM%2 at any rate")
                                        .arg(detect::cAutoComm::kFirstPort)
                                        .arg(detect::cAutoComm::kLastPort));
    // Done once any module answered, even when other tries were garbled.
    return Exit::Done;
}

}  // namespace ctl
