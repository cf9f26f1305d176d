// The capture file byte for byte: the classic pcap header with link type
// 147, and one record per frame stamped with its first byte's time.

#include "listen/PcapWriter.h"
#include "protocol/Module1.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Views the QByteArray's storage as unsigned bytes so the module's hex formatter can print it.
std::string HexOf(const QByteArray& bytes) {
    return kv27::GetHEXString(
        std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())));
}

TEST(ListenPcapWriter, HeaderAndOneRecordPerFrame) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("bus.pcap"));
    listen::PcapWriter writer;
    QString error;
    ASSERT_TRUE(writer.Open(path, error)) << error.toStdString();
    listen::Frame frame;
    frame.bytes = *kv27::GetByteArrForHexString("01 03 00 28 00 04 C4 01");
    // 2026-12-14 12:00:00.250001 UTC
    ASSERT_TRUE(writer.Write(frame, 1'797'249'600'250'001LL, error));
    writer.Close();

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Classic little-endian pcap header: magic, version 2.4, zone and sigfigs 0, snaplen 0xFFFF =
    // 65535, link type 0x93 = 147.
    EXPECT_EQ(HexOf(bytes.left(24)), "D4 C3 B2 A1 02 00 04 00 00 00 00 00 00 00 00 00 FF FF 00 00 93 00 00 00");
    // Record header: seconds 0x6B1FDA40 = 1797249600, microseconds 0x0003D091 = 250001, captured
    // and original length both 8, then the frame unchanged.
    EXPECT_EQ(HexOf(bytes.mid(24)), "40 DA 1F 6B 91 D0 03 00 08 00 00 00 08 00 00 00 01 03 00 28 00 04 C4 01");
}

TEST(ListenPcapWriter, AFileThatCannotBeMadeIsSaid) {
    QTemporaryDir dir;
    listen::PcapWriter writer;
    QString error;
    // Open does not create missing folders; it fails, fills `error`, and leaves the writer closed.
    EXPECT_FALSE(writer.Open(dir.filePath(QStringLiteral("no/such/folder/bus.pcap")), error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(writer.IsOpen());
}

}  // namespace
