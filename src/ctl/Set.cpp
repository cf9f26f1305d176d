// kv27-ctl set: one value written, then read back wherever the module
// answers.

#include "Program.h"

#include "Values.h"
#include "protocol/RegisterMap.h"

#include <QDateTime>
#include <QJsonArray>

namespace ctl {
namespace {

// The address or one line setting as `set` handles it: its write, the read
// that shows it, its name in the output and how a register value reads.
struct OneSetting {
    Bytes write;
    Bytes read;
    QString name;
    QJsonValue (*show)(std::uint16_t value);
};

QJsonValue Plain(std::uint16_t value) { return value; }

OneSetting Describe(SetWhat what, std::uint8_t station, std::uint16_t value) {
    const auto position = static_cast<std::uint8_t>(value);
    switch (what) {
        case SetWhat::Address:
            return {kv27::WriteStationAddress(station, value), kv27::ReadStationAddress(station),
                    QStringLiteral("address"), Plain};
        case SetWhat::Baud:
            return {kv27::WriteBaudRate(station, position), kv27::ReadBaudRate(station), QStringLiteral("baud"), Rate};
        case SetWhat::Parity:
            return {kv27::WriteParity(station, position), kv27::ReadParity(station), QStringLiteral("parity"),
                    ParityName};
        default:
            return {kv27::WriteStopBits(station, position), kv27::ReadStopBits(station), QStringLiteral("stop_bits"),
                    StopBitsName};
    }
}

}  // namespace

Exit Program::Set() {
    const auto station = static_cast<std::uint8_t>(o_.station);
    Fields fields = Head(station, QDateTime::currentMSecsSinceEpoch());
    if (o_.set.what == SetWhat::Offset || o_.set.what == SetWhat::Offsets) return SetOffsets(station, fields);
    const OneSetting one = Describe(o_.set.what, station, o_.set.value);
    Exit code = Exit::Done;
    // Read first, as for the offsets: the value held and the adapter's echo.
    const auto before = AskValue(one.read, station, code);
    if (!before) return code;
    if (!Ask(one.write, station, code)) return code;
    fields.emplace_back(QStringLiteral("before"), one.show(*before));
    fields.emplace_back(one.name, one.show(o_.set.value));
    if (o_.set.what == SetWhat::Address) return ReadBackAddress(station, fields);
    return ReadBackLine(one.read, one.name, one.show, station, fields);
}

Exit Program::SetOffsets(std::uint8_t station, Fields& fields) {
    const Setting& s = o_.set;
    Exit code = Exit::Done;
    std::array<std::int16_t, 4> wanted{};
    std::array<bool, 4> written{};
    Bytes request;
    if (s.what == SetWhat::Offset) {
        wanted[static_cast<std::size_t>(s.channel - 1)] = static_cast<std::int16_t>(s.value);
        written[static_cast<std::size_t>(s.channel - 1)] = true;
        request = kv27::WriteOffset(station, s.channel, static_cast<std::int16_t>(s.value));
    } else {
        wanted = s.offsets;
        written.fill(true);
        request = kv27::WriteAllOffsets(station, s.offsets);
    }
    // Read first: what the module held, and whether the adapter echoes
    // (a write's lone echo is then not yet its answer).
    const auto before = AskOffsets(station, code);
    if (!before) return code;
    if (!Ask(request, station, code)) return code;
    const auto back = AskOffsets(station, code);
    if (!back) return code;
    QJsonArray was, list;
    for (std::int16_t v : *before) was.append(Degrees(v));
    for (std::int16_t v : *back) list.append(Degrees(v));
    fields.emplace_back(QStringLiteral("before"), was);
    fields.emplace_back(QStringLiteral("offsets"), list);
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        if (!written[i] || wanted[i] == (*back)[i]) continue;
        printer_.Write(fields);
        return Fail(Exit::ReadBackDiffers, QStringLiteral("offset CH%1: wrote %2, the module reads back %3")
                                               .arg(i + 1)
                                               .arg(wanted[i] / 10.0)
                                               .arg((*back)[i] / 10.0));
    }
    printer_.Write(fields);
    return Exit::Done;
}

Exit Program::ReadBackAddress(std::uint8_t station, Fields& fields) {
    const std::uint16_t value = o_.set.value;
    // The module answers at its new address at once, or only after a
    // restart: whichever answers is asked.
    const auto fresh = static_cast<std::uint8_t>(value);
    Reply r = Call(kv27::ReadStationAddress(fresh));
    std::uint8_t answeredAt = fresh;
    if (r.code == Exit::NoAnswer && fresh != station) {
        r = Call(kv27::ReadStationAddress(station));
        answeredAt = station;
    }
    if (r.code != Exit::Done) return Say(r, answeredAt);
    const auto back = kv27::UnsignedAt(r.bytes, kv27::kSingleValueHigh).value_or(0);
    fields.emplace_back(QStringLiteral("read_back"), back);
    QString note;
    if (back == value && answeredAt != fresh)
        note = QStringLiteral("the module answers at %1 until it restarts").arg(station);
    else if (back == value)
        note = QStringLiteral("the module answers at station %1 now: use --station %1").arg(fresh);
    if (!note.isEmpty()) fields.emplace_back(QStringLiteral("note"), note);
    printer_.Write(fields);
    return CheckBack(QStringLiteral("address"), value, back);
}

Exit Program::ReadBackLine(const Bytes& readBack, const QString& name, QJsonValue (*show)(std::uint16_t),
                           std::uint8_t station, Fields& fields) {
    const Setting& s = o_.set;
    // A new rate, parity or stop bits: the module may keep the old line until
    // it restarts, or change at once; in that case the PC follows it.
    Reply r = Call(readBack);
    bool followed = false;
    if (r.code == Exit::NoAnswer) {
        std::uint32_t baud = o_.baud;
        int parity = o_.parity, stop = o_.stopBits;
        if (s.what == SetWhat::Baud) baud = kv27::kBaudRates[s.value];
        if (s.what == SetWhat::Parity) parity = s.value;
        if (s.what == SetWhat::Stop) stop = s.value == kv27::kStopBits2Position ? 1 : 0;
        if (const Exit opened = Open(baud, parity, stop); opened != Exit::Done) return opened;
        r = Call(readBack);
        followed = true;
    }
    if (r.code != Exit::Done) {
        printer_.Write(fields);
        return Say(r, station);
    }
    const auto back = kv27::UnsignedAt(r.bytes, kv27::kSingleValueHigh).value_or(0);
    fields.emplace_back(QStringLiteral("read_back"), show(back));
    fields.emplace_back(QStringLiteral("note"), followed
                                                    ? QStringLiteral("the module runs at the new line settings now")
                                                    : QStringLiteral("the module keeps its line settings until it "
                                                                     "restarts"));
    printer_.Write(fields);
    return CheckBack(name, s.value, back);
}

}  // namespace ctl
