/*
 * Writes the classic pcap format. Open truncates the file and puts the global header, and each
 * Write appends one record stamped with the frame's first-byte time. Put writes and flushes every
 * block and closes the file on its first failure, after which Write returns false because the file
 * is no longer open.
 */
#include "PcapWriter.h"

#include <QtEndian>

namespace listen {
namespace {

constexpr std::uint32_t kMagicMicroseconds = 0xA1B2C3D4;
constexpr std::uint16_t kVersionMajor = 2;
constexpr std::uint16_t kVersionMinor = 4;
constexpr std::int64_t kUsPerSecond = 1'000'000;

// Every field is written little-endian; a reader takes the byte order from how the magic number
// lies in the file. Append16 does the same for the two version fields.
void Append32(QByteArray& out, std::uint32_t v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, sizeof b);
}

void Append16(QByteArray& out, std::uint16_t v) {
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, sizeof b);
}

}  // namespace

bool PcapWriter::Open(const QString& path, QString& error) {
    Close();
    file_.setFileName(path);
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = file_.errorString();
        return false;
    }
    QByteArray header;
    Append32(header, kMagicMicroseconds);
    Append16(header, kVersionMajor);
    Append16(header, kVersionMinor);
    Append32(header, 0);  // time zone: the stamps are UTC
    Append32(header, 0);  // accuracy of the stamps
    Append32(header, kSnapLength);
    Append32(header, kLinkType);
    return Put(header, error);
}

bool PcapWriter::Write(const Frame& frame, std::int64_t firstByteEpochUs, QString& error) {
    if (!file_.isOpen()) return false;
    // A stamp before 1970 would wrap in the unsigned seconds field, so it is clamped to zero.
    // Example: 1'700'000'000'123'456 µs splits into 1'700'000'000 seconds and 123'456 µs.
    const std::int64_t us = std::max<std::int64_t>(0, firstByteEpochUs);
    const auto size = static_cast<std::uint32_t>(frame.bytes.size());
    QByteArray record;
    Append32(record, static_cast<std::uint32_t>(us / kUsPerSecond));
    Append32(record, static_cast<std::uint32_t>(us % kUsPerSecond));
    // The captured and original lengths are both the frame's full size, and the whole frame
    // follows them.
    Append32(record, size);
    Append32(record, size);
    record.append(reinterpret_cast<const char*>(frame.bytes.data()), static_cast<qsizetype>(size));
    return Put(record, error);
}

void PcapWriter::Close() {
    if (file_.isOpen()) file_.close();
}

bool PcapWriter::Put(const QByteArray& bytes, QString& error) {
    // Flushed record by record: a capture cut short by a lost line or a
    // killed program keeps every frame written so far.
    if (file_.write(bytes) != bytes.size() || !file_.flush()) {
        error = file_.errorString();
        file_.close();
        return false;
    }
    return true;
}

}  // namespace listen
