// kv27-ctl set: one value written, then read back where the module answers
// from then on.

#include "Set.h"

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

Exit SetCommand::Run() {
    const auto station = static_cast<std::uint8_t>(o_.station);
    Fields fields = Head(station, QDateTime::currentMSecsSinceEpoch());
    if (o_.set.what == SetWhat::Offset || o_.set.what == SetWhat::Offsets) return SetOffsets(station, fields);
    const std::uint16_t value = o_.set.value;
    const OneSetting one = Describe(o_.set.what, station, value);
    // Read first, as for the offsets: the value held and the adapter's echo.
    std::optional<std::uint16_t> before;
    line::Step write = Link::StepOf(one.write);
    switch (o_.set.what) {
        case SetWhat::Baud: write.follows.baud = kv27::kBaudRates[value]; break;
        case SetWhat::Parity: write.follows.parity = value; break;
        case SetWhat::Stop: write.follows.stopBits = value == kv27::kStopBits2Position ? 1 : 0; break;
        default: break;
    }
    std::vector<line::Step> steps;
    steps.push_back(Link::ValueStep(one.read, before));
    steps.push_back(std::move(write));
    Exit code = Exit::Done;
    forRecord_.values.wanted = SettingProfile(o_.set.what, value);  // records: what was written
    if (!RunSteps(std::move(steps), station, code)) return code;
    forRecord_.values.before = SettingProfile(o_.set.what, *before);
    fields.emplace_back(QStringLiteral("before"), one.show(*before));
    fields.emplace_back(one.name, one.show(value));
    // The module answers the write under its old settings and runs at the
    // new ones from then on (the line has followed): it is read back there.
    const bool address = o_.set.what == SetWhat::Address;
    const auto answersAt = address ? static_cast<std::uint8_t>(value) : station;
    std::optional<std::uint16_t> back;
    steps.clear();
    steps.push_back(Link::ValueStep(Describe(o_.set.what, answersAt, value).read, back));
    if (!RunSteps(std::move(steps), answersAt, code)) {
        printer_.Write(fields);
        return code;
    }
    forRecord_.values.readBack = SettingProfile(o_.set.what, *back);
    fields.emplace_back(QStringLiteral("read_back"), one.show(*back));
    if (!address)
        fields.emplace_back(QStringLiteral("note"), QStringLiteral("the module runs at the new line settings now"));
    else if (answersAt != station)
        fields.emplace_back(QStringLiteral("note"),
                            QStringLiteral("the module answers at station %1 now: use --station %1").arg(answersAt));
    printer_.Write(fields);
    return CheckBack(one.name, value, *back);
}

Exit SetCommand::SetOffsets(std::uint8_t station, Fields& fields) {
    const Setting& s = o_.set;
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
    std::array<std::int16_t, 4> before{}, back{};
    std::vector<line::Step> steps;
    steps.push_back(Link::OffsetsStep(station, before));
    steps.push_back(Link::StepOf(request));
    steps.push_back(Link::OffsetsStep(station, back));
    Exit code = Exit::Done;
    forRecord_.values.wanted = OffsetsProfile(wanted, written);  // records: what was written
    if (!RunSteps(std::move(steps), station, code)) return code;
    forRecord_.values.before = OffsetsProfile(before, {true, true, true, true});
    forRecord_.values.readBack = OffsetsProfile(back, {true, true, true, true});
    QJsonArray was, list;
    for (std::int16_t v : before) was.append(Degrees(v));
    for (std::int16_t v : back) list.append(Degrees(v));
    fields.emplace_back(QStringLiteral("before"), was);
    fields.emplace_back(QStringLiteral("offsets"), list);
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        if (!written[i] || wanted[i] == back[i]) continue;
        printer_.Write(fields);
        return Fail(Exit::ReadBackDiffers, QStringLiteral("offset CH%1: wrote %2, the module reads back %3")
                                               .arg(i + 1)
                                               .arg(wanted[i] / 10.0)
                                               .arg(back[i] / 10.0));
    }
    printer_.Write(fields);
    return Exit::Done;
}

}  // namespace ctl
