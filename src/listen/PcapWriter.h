#pragma once

// A capture file of the frames heard, for Wireshark and tshark: the classic
// pcap format, one record per frame, stamped with its first byte's time.

#include "Framer.h"

#include <QFile>
#include <QString>

#include <cstdint>

namespace listen {

class PcapWriter {
public:
    // The first of the link types left to users (DLT_USER0): passive Modbus
    // tools put RTU frames under it, and Wireshark decodes it as Modbus RTU
    // once it is mapped to its mbrtu dissector.
    static constexpr std::uint32_t kLinkType = 147;
    static constexpr std::uint32_t kSnapLength = 65535;

    // Creates (or replaces) the file and writes its header; false with the
    // system's reason in `error`.
    bool Open(const QString& path, QString& error);
    // One record; false with the reason once the file cannot take it.
    bool Write(const Frame& frame, std::int64_t firstByteEpochUs, QString& error);
    void Close();
    bool IsOpen() const { return file_.isOpen(); }

private:
    bool Put(const QByteArray& bytes, QString& error);

    QFile file_;
};

}  // namespace listen
