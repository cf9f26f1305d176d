// The real line library on a pseudo-terminal pair, reached through [Ports].
#include "EventLoop.h"
#include "FakeSerialLibrary.h"
#include "PtyPair.h"
#include "platform/SettingsStore.h"
#include "platform/Timer.h"
#include "serial/QtSerialLibrary.h"
#include "serial/cComm.h"

#include <gtest/gtest.h>

namespace {

// Settings group owner for [Ports]: MapCom writes under it, and every PortMap::Load in this file
// reads from it.
const QString kApp = QStringLiteral("kv27-console");

// Stores COMn = device in the Ports group. It must run before the library is built from
// PortMap::Load, which is when the mapping is read.
void MapCom(int n, const std::string& device) {
    platform::SettingsStore::SaveSetting(kApp, "Ports", QStringLiteral("COM%1").arg(n), QString::fromStdString(device));
}

TEST(PtyLine, BytesFromTheFarSideEndInOneBurstAndFramesArriveIntact) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    MapCom(7, pty.slavePath());
    serial::QtSerialLibrary lib(serial::PortMap::Load(kApp));
    platform::Timer poll;
    serial::cComm comm(lib);
    comm.InitObject(&poll);
    int bursts = 0;
    QObject::connect(&comm, &serial::cComm::OnComm, [&] { ++bursts; });

    ASSERT_EQ(comm.OpenComm(7, 9600, 0, 0), 0) << "a pty opens although it has no modem lines";
    pty.Write(Hex("01 03 02 00 FA 38 07"));
    // The poll runs on a real timer here, so the test waits up to 3000 ms for the quiet polls that
    // end the burst.
    ASSERT_TRUE(WaitUntil([&] { return bursts == 1; }, 3000));
    EXPECT_EQ(comm.GetData(), Hex("01 03 02 00 FA 38 07"));

    const Bytes frame = Hex("01 10 01 F4 00 04 08 00 0A FF F6 00 00 00 7F 31 CF");
    comm.SendData(frame);
    // SendData goes out through the slave side, so the master reads exactly the frame's length,
    // waiting up to 2000 ms.
    EXPECT_EQ(pty.Read(frame.size(), 2000), frame);
    comm.CloseComm();
}

TEST(PtyLine, APortHeldElsewhereNeitherOpensNorIsListed) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    MapCom(2, pty.slavePath());
    serial::QtSerialLibrary holder(serial::PortMap::Load(kApp));
    // holder keeps COM2 open until it is closed below, so the second library instance finds the
    // device busy.
    ASSERT_EQ(holder.sio_open(2), 0);

    serial::QtSerialLibrary lib(serial::PortMap::Load(kApp));
    serial::cComm comm(lib);
    std::vector<std::int32_t> list;
    // Building the list opens each number, so a port held elsewhere drops out of it, and the same
    // held port makes sio_open fail.
    comm.GetComPortList(list);
    EXPECT_EQ(std::count(list.begin(), list.end(), 2), 0);
    EXPECT_NE(lib.sio_open(2), 0);

    holder.sio_close(2);
    comm.GetComPortList(list);
    EXPECT_EQ(std::count(list.begin(), list.end(), 2), 1) << "listed again once it is free";
}

TEST(PtyLine, UnmappedNumbersDoNotOpen) {
    // With no configured and no system devices, no number maps to a path, so open fails and a read
    // on the unopened number fails too.
    serial::QtSerialLibrary lib(serial::PortMap({}, {}));
    EXPECT_NE(lib.sio_open(1), 0);
    EXPECT_NE(lib.sio_read(1, nullptr, 0), 0);
}

}  // namespace
